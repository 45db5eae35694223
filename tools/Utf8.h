// UTF-8 and UTF-16 conversions for the command-line tool.
#ifndef QVCONSULTA_TOOLS_UTF8_H_
#define QVCONSULTA_TOOLS_UTF8_H_

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace qvconsulta::ferramenta {

// Strict UTF-8 (no overlong forms, no encoded surrogates, nothing above
// U+10FFFF). On invalid input, nothing, and `posicao` gets the offset of the
// first byte that does not fit.
std::optional<std::u16string> DeUtf8(std::string_view s, std::size_t& posicao);

// UTF-16 to UTF-8; an unpaired surrogate is written as the three bytes of its
// code point, so nothing is lost.
std::string ParaUtf8(std::u16string_view s);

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
  void Concluir();

 private:
  void Ponto(char32_t c);
  void Esvaziar();

  Destino destino_;
  char16_t alta_pendente_ = 0;  // a high surrogate that ended a piece; 0: none
  std::size_t usado_ = 0;
  std::array<char, kTamanhoBuffer> buffer_;
};

// A JSON string literal: quotes, escapes for the quote, the backslash and
// every control character, \u escapes for unpaired surrogates, UTF-8 else.
std::string JsonTexto(std::u16string_view s);

}  // namespace qvconsulta::ferramenta

#endif  // QVCONSULTA_TOOLS_UTF8_H_
