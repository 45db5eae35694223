/*
 * Converts text between UTF-8 and UTF-16 and writes JSON string literals. DeUtf8 checks and
 * decodes in one pass and gives up the whole text at the first bad sequence. In the other
 * direction ParaUtf8 and JsonTexto both walk their input with PorPontos and encode with Codificar.
 * The directions are not symmetric: ParaUtf8 writes an unpaired surrogate as three bytes that
 * DeUtf8 refuses.
 */
#include "Utf8.h"

#include <cstdint>

namespace qvconsulta::ferramenta {
namespace {

// The first byte tells the length and each later one carries six bits: U+00E9 gives 0xC3 0xA9.
// Surrogates are not refused here.
void Codificar(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Walks UTF-16 by code points; an unpaired surrogate comes as itself.
template <class F>
void PorPontos(std::u16string_view s, F&& f) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      // The increment consumes the low half too: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
      // U+1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
      f(c, false);
    } else {
      f(c, c >= 0xD800 && c <= 0xDFFF);
    }
  }
}

}  // namespace

std::optional<std::u16string> DeUtf8(std::string_view s, std::size_t& posicao) {
  std::u16string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b0 = static_cast<std::uint8_t>(s[i]);
    std::size_t n;
    // `minimo` is the least code point that needs n bytes; it exposes overlong forms, such as C0
    // 80, which decodes to 0.
    char32_t c, minimo;
    if (b0 < 0x80) { n = 1; c = b0; minimo = 0; }
    else if ((b0 & 0xE0) == 0xC0) { n = 2; c = b0 & 0x1F; minimo = 0x80; }
    else if ((b0 & 0xF0) == 0xE0) { n = 3; c = b0 & 0x0F; minimo = 0x800; }
    else if ((b0 & 0xF8) == 0xF0) { n = 4; c = b0 & 0x07; minimo = 0x10000; }
    else { posicao = i; return std::nullopt; }
    // Tested before the continuation bytes are read, so a sequence cut short is not read past the
    // end.
    if (i + n > s.size()) { posicao = i; return std::nullopt; }
    for (std::size_t k = 1; k < n; ++k) {
      const auto b = static_cast<std::uint8_t>(s[i + k]);
      if ((b & 0xC0) != 0x80) { posicao = i; return std::nullopt; }
      c = (c << 6) | (b & 0x3F);
    }
    if (c < minimo || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) { posicao = i; return std::nullopt; }
    if (c >= 0x10000) {
      out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
    i += n;
  }
  return out;
}

std::string ParaUtf8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  PorPontos(s, [&out](char32_t c, bool) { Codificar(out, c); });
  return out;
}

std::string JsonTexto(std::u16string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  PorPontos(s, [&out](char32_t c, bool isolado) {
    if (c == u'"' || c == u'\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || isolado) {
      out += "\\u";
      for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(c >> shift) & 0xF];
    } else {
      Codificar(out, c);
    }
  });
  out += '"';
  return out;
}

}  // namespace qvconsulta::ferramenta
