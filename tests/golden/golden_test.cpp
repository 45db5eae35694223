// Whole queries compared byte for byte with reviewed expected texts:
// tests/golden/<case>.json beside <case>.sql.
#include "support/Golden.h"

#include <gtest/gtest.h>

#include "qvconsulta/qvconsulta.h"
#include "support/Texto.h"

namespace qvconsulta {
namespace {

using teste::Diferenca;
using teste::U16;
using teste::U8;

TEST(ConsultaExecutivaGeral, MatchesEveryGoldenQuery) {
  for (const teste::CasoGolden& caso : teste::CasosGolden(QVCONSULTA_GOLDEN_DIR)) {
    SCOPED_TRACE(caso.nome);
    const std::u16string parametros = U16(caso.json);

    const std::string obtido = U8(ConsultaExecutivaGeral(parametros));
    EXPECT_EQ(Diferenca(obtido, caso.sql), "");

    // The mapped record composes to the same text.
    EXPECT_EQ(U8(ComporConsulta(TConsultaGeralPar::FromJson(parametros))), obtido);
  }
}

}  // namespace
}  // namespace qvconsulta
