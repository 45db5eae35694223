/*
 * Checks how UTF-16 text becomes UTF-8 and how values are prepared for messages. A table of texts
 * runs both through the one-call conversion and through EscritorUtf8, whose output a callback
 * gathers in a Gravado for comparison. Further cases mix UTF-16 pieces with ready-made bytes and
 * place code points around the end of the writer's buffer. A last table sets the plain excerpt of
 * a value beside its quoted form.
 */
#include "qvconsulta/interno/Codificacao.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "qvconsulta/Codificacao.h"

namespace qvconsulta::detalhe {
namespace {

// Escapes every byte outside printable ASCII, so that a failure shows the bytes.
std::string Bytes(std::string_view s) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : s) {
    // Where char is signed, a byte such as 0xC3 would be negative and b >> 4 would index before
    // kHex; as unsigned it gives 'C' and then '3'.
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7F) {
      out += c;
    } else {
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 0xF];
    }
  }
  return out;
}

// What a writer handed over: the bytes joined in order, and the size of the largest single block,
// which shows whether the buffer's bound was kept.
struct Gravado {
  std::string bytes;
  std::size_t maior_bloco = 0;
};

// The callback holds g by reference, so the Gravado must outlive the writer built on it.
EscritorUtf8::Destino Para(Gravado& g) {
  return [&g](std::string_view b) {
    g.bytes += b;
    g.maior_bloco = std::max(g.maior_bloco, b.size());
  };
}

struct Caso {
  std::u16string_view texto;
  std::string_view utf8;
};

// The public qvconsulta::ParaUtf8 and the tool's writer alike: an unpaired
// surrogate takes the three bytes of its code point.
constexpr Caso kCasos[] = {
    {u"a\u00E9\u20AC", "a\xC3\xA9\xE2\x82\xAC"},
    {u"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
    {u"x\xD800", "x\xED\xA0\x80"},
    {u"\xD800y", "\xED\xA0\x80y"},
    {u"\xDC00\xD800", "\xED\xB0\x80\xED\xA0\x80"},
    {u"\xD800\xD83D\xDE00\xDE00", "\xED\xA0\x80\xF0\x9F\x98\x80\xED\xB8\x80"},
    {u"\xDBFF\xDFFF\xD800\xDC00", "\xF4\x8F\xBF\xBF\xF0\x90\x80\x80"},
};

TEST(EscritorUtf8, WritesTheTextAlikeHoweverItIsCutIntoPieces) {
  for (const Caso& c : kCasos) {
    SCOPED_TRACE(Bytes(c.utf8));
    EXPECT_EQ(Bytes(qvconsulta::ParaUtf8(c.texto)), Bytes(c.utf8));
    // Every pair of cuts i <= j gives three pieces, some of them empty. With \xD83D\xDE00 and i =
    // j = 1, the halves of the pair arrive on either side of an empty piece and must still join
    // into F0 9F 98 80.
    for (std::size_t i = 0; i <= c.texto.size(); ++i) {
      for (std::size_t j = i; j <= c.texto.size(); ++j) {
        SCOPED_TRACE(testing::Message() << "pieces end at " << i << " and " << j);
        Gravado g;
        EscritorUtf8 e(Para(g));
        e.Escrever(c.texto.substr(0, i));
        e.Escrever(c.texto.substr(i, j - i));
        e.Escrever(c.texto.substr(j));
        // A text ending in a high surrogate, such as x\xD800, is settled only here: until then a
        // low one could still follow.
        e.Finalizar();
        EXPECT_EQ(Bytes(g.bytes), Bytes(c.utf8));
      }
    }
  }
}

TEST(EscritorUtf8, KeepsUtf8BytesInTheirPlace) {
  Gravado g;
  EscritorUtf8 e(Para(g));
  const std::string longo(3 * EscritorUtf8::kTamanhoBuffer, 'x');
  e.Escrever(u"a\xD800");  // no low surrogate follows: written unpaired, before the bytes
  e.EscreverUtf8("|");
  // The bytes written in between part the two halves, so this low surrogate stands alone as ED B0
  // 80 instead of completing a four-byte code point.
  e.Escrever(u"\xDC00 b");
  e.EscreverUtf8(longo);
  e.Escrever(u"c");
  e.Finalizar();
  EXPECT_EQ(Bytes(g.bytes), Bytes("a\xED\xA0\x80|\xED\xB0\x80 b" + longo + "c"));
}

TEST(EscritorUtf8, HandsOverFullBuffersAsItGoes) {
  // A four-byte code point at every place around the end of the buffer.
  for (std::size_t antes = EscritorUtf8::kTamanhoBuffer - 5;
       antes <= EscritorUtf8::kTamanhoBuffer + 1; ++antes) {
    SCOPED_TRACE(antes);
    std::u16string texto(antes, u'a');
    std::string esperado(antes, 'a');
    for (int k = 0; k < 3; ++k) {
      texto += u"\xD83D\xDE00\u00E9";
      esperado += "\xF0\x9F\x98\x80\xC3\xA9";
    }
    Gravado g;
    EscritorUtf8 e(Para(g));
    e.Escrever(texto);
    // Before the end, one buffer at most may still be held back. With kTamanhoBuffer + 1 letters
    // and 18 bytes after them, at least 19 bytes must already have been handed over.
    EXPECT_GE(g.bytes.size() + EscritorUtf8::kTamanhoBuffer, esperado.size());
    e.Finalizar();
    EXPECT_TRUE(g.bytes == esperado);
    EXPECT_LE(g.maior_bloco, EscritorUtf8::kTamanhoBuffer);
  }
}

TEST(Codificacao, QuotesAndCutsValuesForMessages) {
  struct Caso {
    std::u16string valor, excerto, citado;
  };
  const std::u16string longo(70, u'x');
  // The pair sits at units 59 and 60, across the cut at 60 units, so the excerpt keeps 59 units
  // and drops the pair whole.
  const std::u16string par_no_corte = std::u16string(59, u'x') + u"\xD83D\xDE00" + u"yy";
  const Caso casos[] = {
      {u"1.0", u"1.0", u"\"1.0\""},
      {u"a\"b\\c", u"a\"b\\c", u"\"a\\\"b\\\\c\""},
      // Control characters never reach a message as they are.
      {u"[1 /* \x1b[31m\nX */]", u"[1 /* \\u001b[31m\\u000aX */]",
       u"\"[1 /* \\u001b[31m\\nX */]\""},
      {u"\x7f", u"\\u007f", u"\"\x7f\""},
      {u"\xD800", u"\xD800", u"\"\\ud800\""},
      {longo, std::u16string(60, u'x') + u"...", u"\"" + std::u16string(60, u'x') + u"...\""},
      // A cut never splits a surrogate pair.
      {par_no_corte, std::u16string(59, u'x') + u"...",
       u"\"" + std::u16string(59, u'x') + u"...\""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(ParaUtf8(c.valor));
    EXPECT_EQ(ParaUtf8(Excerto(c.valor)), ParaUtf8(c.excerto));
    EXPECT_EQ(ParaUtf8(Citar(c.valor)), ParaUtf8(c.citado));
  }
}

}  // namespace
}  // namespace qvconsulta::detalhe
