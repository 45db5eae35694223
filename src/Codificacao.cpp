// Text between UTF-8 and UTF-16, JSON strings, values quoted for messages.
#include "qvconsulta/interno/Codificacao.h"

#include <cstdint>

#include "qvconsulta/Codificacao.h"  // ParaUtf8

namespace qvconsulta::detalhe {
namespace {

// Converts text between UTF-8 and UTF-16 and builds the JSON strings and shortened quotes that go
// into messages. Whole-string and piecewise encoding share one walk over code points and one
// encoder, which writes straight into the caller's buffer. The piecewise writer holds state
// between calls, a high surrogate still waiting for its partner and bytes not yet handed on, so
// its output is complete only after Finalizar. The quoting functions work in UTF-16 and cut long
// values without splitting a surrogate pair.
bool EhAlta(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool EhBaixa(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
char32_t Par(char32_t alta, char32_t baixa) {
  // Each half carries ten bits above 0x10000: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
  // 0x1F600.
  return 0x10000 + ((alta - 0xD800) << 10) + (baixa - 0xDC00);
}

// The UTF-8 bytes of `c` at `p`, at most four; how many.
std::size_t Codificar(char* p, char32_t c) {
  if (c < 0x80) {
    p[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    p[0] = static_cast<char>(0xC0 | (c >> 6));
    p[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    p[0] = static_cast<char>(0xE0 | (c >> 12));
    p[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    p[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
  }
  p[0] = static_cast<char>(0xF0 | (c >> 18));
  p[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
  p[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  p[3] = static_cast<char>(0x80 | (c & 0x3F));
  return 4;
}

void Codificar(std::string& out, char32_t c) {
  char b[4];
  out.append(b, Codificar(b, c));
}

// Walks UTF-16 by code points; an unpaired surrogate comes as itself.
template <class F>
void PorPontos(std::u16string_view s, F&& f) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    if (EhAlta(c) && i + 1 < s.size() && EhBaixa(s[i + 1])) {
      f(Par(c, s[++i]), false);
    } else {
      f(c, c >= 0xD800 && c <= 0xDFFF);
    }
  }
}

}  // namespace

// On failure `posicao` is the offset of the sequence's first byte, even when a later byte is the
// bad one; on success it is left untouched.
std::optional<std::u16string> DeUtf8(std::string_view s, std::size_t& posicao) {
  std::u16string out;
  // Enough for any input: one to three bytes become one code unit, four become two.
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b0 = static_cast<std::uint8_t>(s[i]);
    std::size_t n;
    char32_t c, minimo;
    if (b0 < 0x80) {
      n = 1;
      c = b0;
      // `minimo` is the least code point that needs this many bytes. It rejects overlong forms: C0
      // 80 decodes to 0, below 0x80.
      minimo = 0;
    } else if ((b0 & 0xE0) == 0xC0) {
      n = 2;
      c = b0 & 0x1F;
      minimo = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
      n = 3;
      c = b0 & 0x0F;
      minimo = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
      n = 4;
      c = b0 & 0x07;
      minimo = 0x10000;
    } else {
      posicao = i;
      return std::nullopt;
    }
    // Must come before the loop below, which reads s[i + k] without a bounds check.
    if (i + n > s.size()) {
      posicao = i;
      return std::nullopt;
    }
    for (std::size_t k = 1; k < n; ++k) {
      const auto b = static_cast<std::uint8_t>(s[i + k]);
      if ((b & 0xC0) != 0x80) {
        posicao = i;
        return std::nullopt;
      }
      c = (c << 6) | (b & 0x3F);
    }
    if (c < minimo || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      posicao = i;
      return std::nullopt;
    }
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

}  // namespace qvconsulta::detalhe

std::string qvconsulta::ParaUtf8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  detalhe::PorPontos(s, [&out](char32_t c, bool) { detalhe::Codificar(out, c); });
  return out;
}

namespace qvconsulta::detalhe {

void EscritorUtf8::Escrever(std::u16string_view s) {
  // An empty piece must leave a pending surrogate waiting, and s.front() below needs at least one
  // unit.
  if (s.empty()) return;
  if (alta_pendente_ != 0) {
    const char32_t alta = alta_pendente_;
    alta_pendente_ = 0;
    if (EhBaixa(s.front())) {
      Ponto(Par(alta, s.front()));
      s.remove_prefix(1);
    } else {
      Ponto(alta);
    }
  }
  // Whether a high surrogate at the end is paired is up to the next piece.
  if (!s.empty() && EhAlta(s.back())) {
    // Held back even when the piece is this one unit: D83D in one call and DE00 in the next still
    // come out as the four bytes of U+1F600.
    alta_pendente_ = s.back();
    s.remove_suffix(1);
  }
  PorPontos(s, [this](char32_t c, bool) { Ponto(c); });
}

void EscritorUtf8::EscreverUtf8(std::string_view s) {
  // Raw bytes cannot complete a pair, so the pending surrogate goes out first, which also keeps
  // the output in order.
  if (alta_pendente_ != 0) {
    Ponto(alta_pendente_);
    alta_pendente_ = 0;
  }
  if (s.size() <= buffer_.size() - usado_) {
    s.copy(buffer_.data() + usado_, s.size());
    usado_ += s.size();
    return;
  }
  // What is buffered must reach the destination before `s`, which then goes directly, without a
  // copy, whatever its size.
  Esvaziar();
  destino_(s);
}

void EscritorUtf8::Finalizar() {
  // The empty piece is there to push out a pending surrogate; it adds no bytes itself.
  EscreverUtf8({});
  Esvaziar();
}

void EscritorUtf8::Ponto(char32_t c) {
  // Codificar checks no bounds and may write four bytes, so that much room is made first.
  if (buffer_.size() - usado_ < 4) Esvaziar();
  usado_ += Codificar(buffer_.data() + usado_, c);
}

void EscritorUtf8::Esvaziar() {
  if (usado_ == 0) return;
  const std::size_t n = usado_;
  // Reset before the call, so that if `destino_` throws, the same bytes are not sent again.
  usado_ = 0;
  destino_(std::string_view(buffer_.data(), n));
}

void AnexarJsonTexto(std::u16string& out, std::u16string_view s) {
  static constexpr char16_t kHex[] = u"0123456789abcdef";
  out += u'"';
  // Runs of code units that stand as they are go in whole.
  std::size_t inicio = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char16_t c = s[i];
    if (c >= 0x20 && c != u'"' && c != u'\\' && !EhAlta(c) && !EhBaixa(c)) continue;
    if (EhAlta(c) && i + 1 < s.size() && EhBaixa(s[i + 1])) {
      ++i;
      continue;
    }
    out.append(s.substr(inicio, i - inicio));
    inicio = i + 1;
    if (c == u'"' || c == u'\\') {
      out += u'\\';
      out += c;
    } else if (c == u'\n') {
      out += u"\\n";
    } else if (c == u'\t') {
      out += u"\\t";
    } else if (c == u'\r') {
      out += u"\\r";
    } else {
      out += u"\\u";
      for (int desloc = 12; desloc >= 0; desloc -= 4) out += kHex[(c >> desloc) & 0xF];
    }
  }
  out.append(s.substr(inicio));
  out += u'"';
}

std::u16string JsonTexto(std::u16string_view s) {
  std::u16string out;
  out.reserve(s.size() + 2);
  AnexarJsonTexto(out, s);
  return out;
}

// Lone surrogates are already ASCII escapes by the time ParaUtf8 runs, so it meets only whole
// pairs.
std::string JsonTextoUtf8(std::u16string_view s) { return ParaUtf8(JsonTexto(s)); }

void AnexarValorJson(std::u16string& out, bool valor) { out += valor ? u"true" : u"false"; }
void AnexarValorJson(std::u16string& out, std::int32_t valor) { out += Decimal(valor); }
void AnexarValorJson(std::u16string& out, std::u16string_view valor) {
  AnexarJsonTexto(out, valor);
}

namespace {

// Where a value is cut for a message: kCitacaoMaxima, or one less when that
// would split a surrogate pair.
std::size_t Corte(std::u16string_view s) {
  std::size_t n = kCitacaoMaxima;
  // Reads s[n], so callers must pass a text longer than kCitacaoMaxima.
  if (EhBaixa(s[n]) && EhAlta(s[n - 1])) --n;
  return n;
}

}  // namespace

std::u16string Excerto(std::u16string_view s) {
  const bool cortado = s.size() > kCitacaoMaxima;
  if (cortado) s = s.substr(0, Corte(s));
  std::u16string out;
  out.reserve(s.size() + 3);
  for (const char16_t c : s) {
    if (!EhControle(c)) {
      out += c;
      continue;
    }
    static constexpr char16_t kHex[] = u"0123456789abcdef";
    out += u"\\u00";
    // Two digits are enough only while EhControle accepts nothing above U+00FF; a larger unit
    // would index past kHex.
    out += kHex[c >> 4];
    out += kHex[c & 0xF];
  }
  if (cortado) out += u"...";
  return out;
}

std::u16string Citar(std::u16string_view s) {
  if (s.size() <= kCitacaoMaxima) return JsonTexto(s);
  std::u16string out = JsonTexto(s.substr(0, Corte(s)));
  // Inserted before the closing quote, so the dots stand inside the string. The limit counts units
  // before escaping, so the result can be longer than kCitacaoMaxima.
  out.insert(out.size() - 1, u"...");
  return out;
}

}  // namespace qvconsulta::detalhe
