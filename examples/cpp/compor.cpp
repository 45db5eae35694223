// Composes the query of a JSON parameter file (UTF-8) through QvConsulta's
// C++ API and prints it; the diagnosis' warnings, if any, go to standard
// error.
//   compor PARAMS.json
#include <qvconsulta/qvconsulta.h>

#include <cstdint>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

namespace {

// UTF-8 to UTF-16; nothing for a text that is not UTF-8.
std::optional<std::u16string> DeUtf8(std::string_view s) {
  std::u16string r;
  r.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    int n = 0;  // continuation bytes
    if (b >= 0xC2 && b < 0xE0) {
      n = 1;
    } else if (b >= 0xE0 && b < 0xF0) {
      n = 2;
    } else if (b >= 0xF0 && b < 0xF5) {
      n = 3;
    } else if (b >= 0x80) {
      return std::nullopt;
    }
    if (s.size() - i <= static_cast<std::size_t>(n)) return std::nullopt;
    char32_t c = n == 0 ? b : b & (0x3F >> n);
    for (int k = 1; k <= n; ++k) {
      const auto seguinte = static_cast<unsigned char>(s[i + k]);
      if ((seguinte & 0xC0) != 0x80) return std::nullopt;
      c = (c << 6) | (seguinte & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF are no UTF-8.
    constexpr char32_t kMenor[] = {0, 0x80, 0x800, 0x10000};
    if (c < kMenor[n] || (c >= 0xD800 && c < 0xE000) || c > 0x10FFFF) return std::nullopt;
    if (c < 0x10000) {
      r += static_cast<char16_t>(c);
    } else {
      r += static_cast<char16_t>(0xD7C0 + (c >> 10));
      r += static_cast<char16_t>(0xDC00 | (c & 0x3FF));
    }
    i += static_cast<std::size_t>(n) + 1;
  }
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: compor PARAMS.json\n";
    return 2;
  }
  std::ifstream arquivo(argv[1], std::ios::binary);
  const std::string json{std::istreambuf_iterator<char>(arquivo), {}};
  if (!arquivo) {
    std::cerr << "compor: cannot read " << argv[1] << '\n';
    return 2;
  }
  const std::optional<std::u16string> parametros = DeUtf8(json);
  if (!parametros) {
    std::cerr << "compor: " << argv[1] << " is not UTF-8\n";
    return 2;
  }

  const std::u16string sql = qvconsulta::ConsultaExecutivaGeral(*parametros);
  // In UTF-8 as the tool writes it.
  std::cout << qvconsulta::ParaUtf8(sql) << '\n' << std::flush;
  if (!std::cout) {
    std::cerr << "compor: cannot write the query\n";
    return 1;
  }

  // The mapping reports nothing; the diagnosis says what in the text makes
  // the query fail or surprise.
  const qvconsulta::DiagnosticoParametros diagnostico =
      qvconsulta::DiagnosticarParametros(*parametros);
  for (const qvconsulta::Aviso& aviso : diagnostico.avisos) {
    if (aviso.gravidade == qvconsulta::Gravidade::Aviso) {
      std::cerr << "compor: warning: " << qvconsulta::ParaUtf8(aviso.mensagem) << '\n';
    }
  }
  return 0;
}
