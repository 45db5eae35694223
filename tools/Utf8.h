// UTF-8 and UTF-16 conversions for the command-line tool.
#ifndef QVCONSULTA_TOOLS_UTF8_H_
#define QVCONSULTA_TOOLS_UTF8_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qvconsulta::ferramenta {

// Strict UTF-8 (no overlong forms, no encoded surrogates, nothing above
// U+10FFFF). On invalid input, nothing, and `posicao` gets the offset of the
// first byte that does not fit.
std::optional<std::u16string> DeUtf8(std::string_view s, std::size_t& posicao);

// UTF-16 to UTF-8; an unpaired surrogate is written as the three bytes of its
// code point, so nothing is lost.
std::string ParaUtf8(std::u16string_view s);

// A JSON string literal: quotes, escapes for the quote, the backslash and
// every control character, \u escapes for unpaired surrogates, UTF-8 else.
std::string JsonTexto(std::u16string_view s);

}  // namespace qvconsulta::ferramenta

#endif  // QVCONSULTA_TOOLS_UTF8_H_
