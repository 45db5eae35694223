// The naive baseline must write the library's text, byte for byte, or the
// benchmarks would compare different work.
#include "ComposicaoIngenua.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "Casos.h"
#include "qvconsulta/ZebUtils.h"
#include "qvconsulta/interno/Codificacao.h"
#include "qvconsulta/uConsulta.h"
#include "support/Golden.h"

namespace qvconsulta::bancada {
namespace {

using detalhe::ParaUtf8;

std::vector<Caso> CasosGolden() {
  std::vector<Caso> casos;
  for (const teste::CasoGolden& caso : teste::CasosGolden(QVCONSULTA_GOLDEN_DIR)) {
    std::size_t posicao = 0;
    casos.push_back({caso.nome + ".json", *detalhe::DeUtf8(caso.json, posicao)});
  }
  return casos;
}

TEST(ComposicaoIngenua, WritesTheLibrarysQueryForEveryBenchmarkedAndGoldenCase) {
  std::vector<Caso> casos = CasosChamada();
  for (Caso& c : CasosGolden()) casos.push_back(std::move(c));
  casos.push_back({"1000 keys", JsonComChaves(1000)});
  casos.push_back({"period of 4096", JsonComPeriodo(4096)});
  ASSERT_GT(casos.size(), 10u);
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const TConsultaGeralPar par = TConsultaGeralPar::FromJson(c.json);
    EXPECT_EQ(ParaUtf8(ComporConsultaIngenua(par)), ParaUtf8(ComporConsulta(par)));
  }
}

// The composition keeps the items of short lists for both passes (up to 64
// items over the three lists): lists about that size, plain and quoted, each
// applied to the branches' several sets of columns.
TEST(ComposicaoIngenua, WritesTheLibrarysQueryForListsAroundWhatIsKept) {
  const TConsultaGeralPar mensal = TConsultaGeralPar::FromJson(CasosChamada()[1].json);
  for (std::size_t n : {1u, 21u, 22u, 63u, 64u, 65u}) {
    for (int consiste : {0, 1}) {
      TConsultaGeralPar par = mensal;
      par.ConsiderarRevenda = consiste;
      par.EmpresaRevenda = ListaChaves(n);
      par.Departamento = ListaChavesAspas(n);
      par.Times = ListaChaves(n) + u",1.2.3.4.5";
      SCOPED_TRACE(std::to_string(n) + " keys, ConsiderarRevenda " + std::to_string(consiste));
      EXPECT_EQ(ParaUtf8(ComporConsultaIngenua(par)), ParaUtf8(ComporConsulta(par)));
    }
  }
}

TEST(MontarFiltroChavesIngenuo, WritesTheLibrarysFilterForEveryList) {
  const std::u16string listas[] = {u"1.2,3.4",
                                   u"1.2, 3.4",
                                   u"1.2 3.4",
                                   u"1 .2",
                                   u"1.2,,3.4",
                                   u"1.2,",
                                   u"1.2, ",
                                   u",1.2",
                                   u"7",
                                   u"1.2.3",
                                   u"\"1 2.3,4\"x,5",
                                   u"\"1\"\".2\"",
                                   u"\"1.2",
                                   u"'A'.'B'",
                                   u"\t1.2\r\n3.4",
                                   std::u16string(u"1.2\0,3.4", 8),
                                   ListaChaves(64),
                                   ListaChaves(65),
                                   ListaChavesAspas(65),
                                   ListaChaves(1000),
                                   ListaChavesAspas(1000)};
  for (const std::u16string& lista : listas) {
    SCOPED_TRACE(ParaUtf8(lista.substr(0, 60)));
    for (std::initializer_list<std::u16string_view> colunas :
         {std::initializer_list<std::u16string_view>{u"FMC.EMPRESA", u"FMC.REVENDA"},
          std::initializer_list<std::u16string_view>{u"A", u"B", u"C"},
          std::initializer_list<std::u16string_view>{u"X"},
          std::initializer_list<std::u16string_view>{u"A", u"B", u"C", u"D", u"E"}}) {
      EXPECT_EQ(ParaUtf8(MontarFiltroChavesIngenuo(colunas, lista)),
                ParaUtf8(MontarFiltroChaves(colunas, lista)));
    }
  }
}

}  // namespace
}  // namespace qvconsulta::bancada
