// Internal to this repository, not installed: text between UTF-8 and UTF-16,
// JSON strings, and values quoted for messages. The tool, the C API, the
// diagnosis and the tests all take these from here.
#ifndef QVCONSULTA_INTERNO_CODIFICACAO_H_
#define QVCONSULTA_INTERNO_CODIFICACAO_H_

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "qvconsulta/Codificacao.h"

namespace qvconsulta::detalhe {

// Strict UTF-8 (no overlong forms, no encoded surrogates, nothing above
// U+10FFFF). On invalid input, nothing, and `posicao` gets the offset of the
// first byte that does not fit.
std::optional<std::u16string> DeUtf8(std::string_view s, std::size_t& posicao);

// UTF-16 to UTF-8, the public qvconsulta::ParaUtf8: an unpaired surrogate is
// written as the three bytes of its code point, so nothing is lost.
using qvconsulta::ParaUtf8;

// UTF-16 written as UTF-8 piece by piece, through a buffer of fixed size
// that is handed to `destino` each time it fills. The bytes are those
// ParaUtf8 makes of all the pieces joined: a surrogate pair split between two
// pieces is joined, an unpaired surrogate is written as the three bytes of its
// code point. An exception `destino` throws leaves through the call that wrote.
class EscritorUtf8 {
 public:
  using Destino = std::function<void(std::string_view)>;
  static constexpr std::size_t kTamanhoBuffer = std::size_t{1} << 16;

  explicit EscritorUtf8(Destino destino) : destino_(std::move(destino)) {}
  EscritorUtf8(const EscritorUtf8&) = delete;
  EscritorUtf8& operator=(const EscritorUtf8&) = delete;

  void Escrever(std::u16string_view s);
  // Bytes that are UTF-8 already, after everything written before them.
  void EscreverUtf8(std::string_view s);
  // Hands over what is still held: a high surrogate that ended the last piece, the buffer.
  void Finalizar();

 private:
  void Ponto(char32_t c);
  void Esvaziar();

  Destino destino_;
  char16_t alta_pendente_ = 0;  // a high surrogate that ended a piece; 0: none
  std::size_t usado_ = 0;
  std::array<char, kTamanhoBuffer> buffer_;
};

// `s` as a JSON string literal, appended to `out`: quotes around it, the
// quote and the backslash escaped, line feed, tab and carriage return as \n,
// \t and \r, every other control character and every unpaired surrogate as
// \uXXXX (so that the text survives a trip to UTF-8), the rest as it is.
void AnexarJsonTexto(std::u16string& out, std::u16string_view s);
std::u16string JsonTexto(std::u16string_view s);
// The same literal in UTF-8.
std::string JsonTextoUtf8(std::u16string_view s);

// A field's value in JSON: true or false, a decimal number, a string literal.
void AnexarValorJson(std::u16string& out, bool valor);
void AnexarValorJson(std::u16string& out, std::int32_t valor);
void AnexarValorJson(std::u16string& out, std::u16string_view valor);

// The control characters messages write as \u00XX: C0 and DEL.
constexpr bool EhControle(char32_t c) { return c < 0x20 || c == 0x7F; }

// Values shown in messages are cut to this many code units (never inside a
// surrogate pair), "..." marking the cut.
inline constexpr std::size_t kCitacaoMaxima = 60;
// `s` as it stands, cut short when long, but for its control characters,
// written \u00XX: a message stays on one line and sends a terminal nothing
// but text.
std::u16string Excerto(std::u16string_view s);
// `s` as a JSON string literal, cut short when long ("1.2, 3.4, ...").
std::u16string Citar(std::u16string_view s);

// A whole number in decimal.
template <class Inteiro>
requires std::is_integral_v<Inteiro> std::u16string Decimal(Inteiro n) {
  char digitos[24];
  const std::to_chars_result r = std::to_chars(digitos, digitos + sizeof digitos, n);
  return std::u16string(digitos, r.ptr);
}

}  // namespace qvconsulta::detalhe

#endif  // QVCONSULTA_INTERNO_CODIFICACAO_H_
