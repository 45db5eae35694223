// Whole queries compared byte for byte with reviewed expected texts:
// tests/golden/<case>.json beside <case>.sql.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "qvconsulta/qvconsulta.h"
#include "support/Texto.h"

namespace qvconsulta {
namespace {

namespace fs = std::filesystem;
using teste::Diferenca;
using teste::LerArquivo;
using teste::U16;
using teste::U8;

std::vector<fs::path> Casos() {
  std::vector<fs::path> casos;
  for (const auto& e : fs::directory_iterator(QVCONSULTA_GOLDEN_DIR)) {
    if (e.path().extension() == ".json") casos.push_back(e.path());
  }
  std::sort(casos.begin(), casos.end());
  return casos;
}

TEST(ConsultaExecutivaGeral, MatchesEveryGoldenQuery) {
  const auto casos = Casos();
  ASSERT_FALSE(casos.empty()) << "no golden case in " << QVCONSULTA_GOLDEN_DIR;
  for (const fs::path& json : casos) {
    SCOPED_TRACE(json.filename().string());
    fs::path sql = json;
    sql.replace_extension(".sql");
    const std::string esperado = LerArquivo(sql.string());
    const std::u16string parametros = U16(LerArquivo(json.string()));

    const std::string obtido = U8(ConsultaExecutivaGeral(parametros));
    EXPECT_EQ(Diferenca(obtido, esperado), "");

    // The mapped record composes to the same text.
    EXPECT_EQ(U8(ComporConsulta(TConsultaGeralPar::FromJson(parametros))), obtido);
  }
}

}  // namespace
}  // namespace qvconsulta
