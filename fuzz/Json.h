// A parameter record written as the JSON text that maps back onto it: every
// member, in declaration order, strings with only the escapes JSON requires.
#ifndef QVCONSULTA_FUZZ_JSON_H_
#define QVCONSULTA_FUZZ_JSON_H_

#include <string>
#include <string_view>
#include <type_traits>

#include "qvconsulta/uClassesCompartilhadas.h"

namespace qvconsulta::fuzz {

// A JSON string: the quote, the backslash and the control characters
// escaped, everything else as it stands, unpaired surrogates too (the
// library's own writer, ParametrosEmJson, escapes them).
inline void AnexarLiteral(std::u16string& json, std::u16string_view s) {
  static constexpr char16_t kHex[] = u"0123456789abcdef";
  json += u'"';
  for (char16_t c : s) {
    if (c == u'"' || c == u'\\') {
      json += u'\\';
      json += c;
    } else if (c < 0x20) {
      json += u"\\u00";
      json += kHex[c >> 4];
      json += kHex[c & 0xF];
    } else {
      json += c;
    }
  }
  json += u'"';
}

inline std::u16string ParaJson(const TConsultaGeralPar& par) {
  std::u16string json = u"{";
  VisitarCampos(par, [&json](std::u16string_view nome, const auto& valor) {
    if (json.size() > 1) json += u',';
    AnexarLiteral(json, nome);
    json += u':';
    using Tipo = std::decay_t<decltype(valor)>;
    if constexpr (std::is_same_v<Tipo, std::u16string>) {
      AnexarLiteral(json, valor);
    } else if constexpr (std::is_same_v<Tipo, bool>) {
      json += valor ? u"true" : u"false";
    } else {
      for (char c : std::to_string(valor)) json += static_cast<char16_t>(c);
    }
  });
  return json + u"}";
}

}  // namespace qvconsulta::fuzz

#endif  // QVCONSULTA_FUZZ_JSON_H_
