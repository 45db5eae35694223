// The naive baseline runs the branch builders over one append per piece: it
// must write the library's text, byte for byte, or the benchmarks would
// compare different work (and the builders would write something else
// depending on the pass).
#include <gtest/gtest.h>

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "Casos.h"
#include "qvconsulta/ZebUtils.h"
#include "qvconsulta/interno/ComposicaoConcatenada.h"
#include "qvconsulta/uConsulta.h"
#include "support/FormasDeEscrita.h"
#include "support/RegistroCheio.h"
#include "support/Texto.h"

namespace qvconsulta::bancada {
namespace {

using teste::Diferenca;
using teste::U8;

void EsperarTextoDaBiblioteca(const TConsultaGeralPar& par) {
  EXPECT_EQ(Diferenca(U8(detalhe::ComporConcatenando(par)), U8(ComporConsulta(par))), "");
}

TEST(ComposicaoIngenua, WritesTheLibrarysQueryForEveryBenchmarkedAndGoldenCase) {
  std::vector<Caso> casos = CasosChamada();
  for (Caso& c : CasosGolden()) casos.push_back(std::move(c));
  casos.push_back({"1000 keys", JsonComChaves(1000)});
  casos.push_back({"period of 4096", JsonComPeriodo(4096)});
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    EsperarTextoDaBiblioteca(TConsultaGeralPar::FromJson(c.json));
  }
}

// Records made from the field table: the full record, and it with the fields
// from each one on at their defaults; every combination of the Boolean
// fields over the full record, in the DB2 form and without it (with one
// period range and the plain key columns); the records that take each way
// of writing into a destination.
TEST(ComposicaoIngenua, WritesTheLibrarysQueryForGeneratedRecords) {
  std::vector<std::pair<std::string, TConsultaGeralPar>> registros = {
      {"full record", teste::kCheio}};
  VisitarCampos(teste::kCheio, [&](std::u16string_view nome, const auto&) {
    registros.emplace_back("defaults from " + U8(nome), teste::Ate(nome));
  });
  const TConsultaGeralPar sem_db2 = teste::Com([](TConsultaGeralPar& par) {
    par.BancoDados = u"ORACLE";
    par.Periodo2.clear();
    par.ConsiderarRevenda = 0;
  });
  std::size_t booleanos = 0;
  VisitarCampos(teste::kCheio, [&](std::u16string_view, const auto& v) {
    if constexpr (std::is_same_v<std::decay_t<decltype(v)>, bool>) ++booleanos;
  });
  ASSERT_GT(booleanos, 0u);
  for (const TConsultaGeralPar* base : {&teste::kCheio, &sem_db2}) {
    for (std::size_t bits = 0; bits < (std::size_t{1} << booleanos); ++bits) {
      TConsultaGeralPar par = *base;
      std::size_t bit = 0;
      VisitarCampos(par, [&](std::u16string_view, auto& v) {
        if constexpr (std::is_same_v<std::decay_t<decltype(v)>, bool>)
          v = ((bits >> bit++) & 1) != 0;
      });
      registros.emplace_back(
          (base == &sem_db2 ? "without DB2, flags " : "DB2, flags ") + std::to_string(bits), par);
    }
  }
  for (teste::FormaDeEscrita& f : teste::FormasDeEscrita()) registros.emplace_back(f.nome, f.par);
  for (const auto& [nome, par] : registros) {
    SCOPED_TRACE(nome);
    EsperarTextoDaBiblioteca(par);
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
      EsperarTextoDaBiblioteca(par);
    }
  }
}

TEST(MontarFiltroChavesConcatenando, WritesTheLibrarysFilterForEveryList) {
  const std::u16string listas[] = {u"1.2,3.4",
                                   u"1.2, 3.4",
                                   u"1.2 3.4",
                                   u"1 .2",
                                   u"1.2,,3.4",
                                   u"1.2,",
                                   u"1.2, ",
                                   u",1.2",
                                   u"",
                                   u" \t",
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
    SCOPED_TRACE(U8(lista.substr(0, 60)));
    for (std::initializer_list<std::u16string_view> colunas :
         {std::initializer_list<std::u16string_view>{u"FMC.EMPRESA", u"FMC.REVENDA"},
          std::initializer_list<std::u16string_view>{u"A", u"B", u"C"},
          std::initializer_list<std::u16string_view>{u"X"},
          std::initializer_list<std::u16string_view>{u"A", u"B", u"C", u"D", u"E"}}) {
      EXPECT_EQ(U8(detalhe::MontarFiltroChavesConcatenando(colunas, lista)),
                U8(MontarFiltroChaves(colunas, lista)));
    }
  }
}

}  // namespace
}  // namespace qvconsulta::bancada
