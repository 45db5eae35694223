// The golden cases of tests/golden/: each parameter text beside the query it
// must compose, as the bytes of their UTF-8 files. Needs nothing of the
// library, so that the tests of the module as a host sees it use it too.
#ifndef QVCONSULTA_TESTS_SUPPORT_GOLDEN_H_
#define QVCONSULTA_TESTS_SUPPORT_GOLDEN_H_

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace qvconsulta::teste {

struct CasoGolden {
  std::string nome;  // "mensal"
  std::string json;  // mensal.json
  std::string sql;   // mensal.sql
};

inline std::string LerBytes(const std::filesystem::path& caminho) {
  std::ifstream f(caminho, std::ios::binary);
  if (!f) throw std::runtime_error("cannot read " + caminho.string());
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Every case of `pasta`, in the order of their names. Throws when the folder
// holds none, so that a test over them cannot pass by seeing nothing.
inline std::vector<CasoGolden> CasosGolden(const std::filesystem::path& pasta) {
  std::vector<CasoGolden> casos;
  for (const auto& e : std::filesystem::directory_iterator(pasta)) {
    if (e.path().extension() != ".json") continue;
    std::filesystem::path sql = e.path();
    sql.replace_extension(".sql");
    casos.push_back({e.path().stem().string(), LerBytes(e.path()), LerBytes(sql)});
  }
  if (casos.empty()) throw std::runtime_error("no golden case in " + pasta.string());
  std::sort(casos.begin(), casos.end(),
            [](const CasoGolden& a, const CasoGolden& b) { return a.nome < b.nome; });
  return casos;
}

}  // namespace qvconsulta::teste

#endif  // QVCONSULTA_TESTS_SUPPORT_GOLDEN_H_
