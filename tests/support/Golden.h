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
#include <string_view>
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

// `json` with every code unit of its strings, names too, written as a
// \uXXXX escape (those written as escapes already left as they are): a text
// of the same record whose strings the reader must all decode, longer than
// the room it decodes into without allocating.
inline std::u16string TudoEscapado(std::u16string_view json) {
  static constexpr char16_t kHex[] = u"0123456789abcdef";
  std::u16string saida;
  bool em_texto = false;
  for (std::size_t i = 0; i < json.size(); ++i) {
    const char16_t c = json[i];
    if (!em_texto || c == u'"') {
      em_texto = em_texto != (c == u'"');
      saida += c;
    } else if (c == u'\\' && i + 1 < json.size()) {
      saida += c;
      saida += json[++i];
    } else {
      saida += u"\\u";
      for (int d = 12; d >= 0; d -= 4) saida += kHex[(c >> d) & 0xF];
    }
  }
  return saida;
}

}  // namespace qvconsulta::teste

#endif  // QVCONSULTA_TESTS_SUPPORT_GOLDEN_H_
