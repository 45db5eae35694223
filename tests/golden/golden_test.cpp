// Whole queries compared byte for byte with reviewed expected texts:
// tests/golden/<case>.json beside <case>.sql.
#include "support/Golden.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "qvconsulta/qvconsulta.h"
#include "support/ConferirProveniencia.h"
#include "support/Texto.h"

namespace qvconsulta {
namespace {

using teste::Diferenca;
using teste::U16;
using teste::U8;

TEST(ConsultaExecutivaGeral, MatchesEveryGoldenQuery) {
  // Blessed (scripts/abencoar.sh), the composition writes the expected
  // queries, for git diff to show what changed.
  const bool abencoar = std::getenv("QVCONSULTA_ABENCOAR") != nullptr;
  for (const teste::CasoGolden& caso : teste::CasosGolden(QVCONSULTA_GOLDEN_DIR)) {
    SCOPED_TRACE(caso.nome);
    const std::u16string parametros = U16(caso.json);

    const std::string obtido = U8(ConsultaExecutivaGeral(parametros));
    if (abencoar) {
      std::ofstream(std::string(QVCONSULTA_GOLDEN_DIR) + "/" + caso.nome + ".sql", std::ios::binary)
          << obtido;
      continue;
    }
    EXPECT_EQ(Diferenca(obtido, caso.sql), "");

    // The mapped record composes to the same text.
    EXPECT_EQ(U8(ComporConsulta(TConsultaGeralPar::FromJson(parametros))), obtido);
  }
}

TEST(ComporRamo, JoinedByUnionTheBranchesAreTheQuery) {
  for (const teste::CasoGolden& caso : teste::CasosGolden(QVCONSULTA_GOLDEN_DIR)) {
    SCOPED_TRACE(caso.nome);
    const TConsultaGeralPar par = TConsultaGeralPar::FromJson(U16(caso.json));
    const std::vector<Ramo> ramos = RamosDaConsulta(par);
    ASSERT_GE(ramos.size(), 3u);
    std::u16string juntos;
    for (const Ramo r : ramos) {
      const std::u16string texto = ComporRamo(par, r);
      SCOPED_TRACE(U8(NomeRamo(r)));
      // A select of its own, whose ORIGEM is its branch's letter.
      EXPECT_TRUE(texto.starts_with(u" select cast('") || texto.starts_with(u" Select cast('"));
      EXPECT_EQ(texto[14], OrigemRamo(r));
      EXPECT_EQ(texto.find(u" union "), std::u16string::npos);
      juntos += (juntos.empty() ? u"" : u" union ") + texto;
    }
    EXPECT_EQ(Diferenca(U8(juntos), caso.sql), "");
    // A branch the query does not hold has no text.
    for (const DescritorRamo& d : kRamos) {
      if (std::find(ramos.begin(), ramos.end(), d.ramo) == ramos.end()) {
        EXPECT_EQ(ComporRamo(par, d.ramo), u"") << U8(d.rotina);
      }
    }
  }
}

TEST(ComporComProveniencia, TracesEveryGoldenQuery) {
  for (const teste::CasoGolden& caso : teste::CasosGolden(QVCONSULTA_GOLDEN_DIR)) {
    SCOPED_TRACE(caso.nome);
    const std::u16string parametros = U16(caso.json);
    const ConsultaRastreada c = ConsultaComProveniencia(parametros);
    EXPECT_EQ(U8(c.sql), caso.sql);
    const TConsultaGeralPar par = TConsultaGeralPar::FromJson(parametros);
    EXPECT_EQ(teste::ConferirProveniencia(par, c), "");
    EXPECT_EQ(ComporComProveniencia(par).proveniencias, c.proveniencias);
  }
}

}  // namespace
}  // namespace qvconsulta
