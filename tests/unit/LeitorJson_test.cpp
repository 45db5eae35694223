// The JSON reader's findings: where each member's value stands, what a
// string's view points into, and which parser's account of an error counts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "qvconsulta/interno/MapeamentoJson.h"
#include "qvconsulta/uClassesCompartilhadas.h"
#include "support/Golden.h"
#include "support/LeiturasIguais.h"
#include "support/Texto.h"

namespace qvconsulta {
namespace {

using detalhe::LeituraJson;
using detalhe::MapeamentoJson;
using detalhe::ValorJson;
using teste::U8;
using Tipo = ValorJson::Tipo;

constexpr std::size_t Indice(std::u16string_view nome) {
  std::size_t i = 0;
  while (kNomesCampos[i] != nome) ++i;
  return i;
}
constexpr std::size_t kPeriodo = Indice(u"Periodo");
static_assert(kNomesCampos[kPeriodo + 1] == u"Periodo2" &&
              kNomesCampos[kPeriodo + 2] == u"Periodo3");

std::u16string Aninhado(std::size_t niveis, std::u16string_view meio) {
  return std::u16string(niveis, u'[') + std::u16string(meio) + std::u16string(niveis, u']');
}

struct ValorCase {
  std::u16string valor;  // as the text writes it
  Tipo tipo;
};

// A value's span is its text, whatever stands around it (blanks, comments, a
// trailing comma) and whichever parser reads it: the recursive one up to 16
// levels, the iterative one deeper, and the iterative one again for a text
// the recursive one finds in error.
TEST(LerJson, EachValueSpansItsOwnText) {
  const ValorCase casos[] = {
      {u"12", Tipo::Natural},
      {u"-0.5e3", Tipo::Real},
      {u"-7", Tipo::Inteiro},
      {u"-123456789012345678901234567890", Tipo::Longo},
      {u"1" + std::u16string(400, u'0'), Tipo::Longo},
      {u"1e309", Tipo::Real},
      {u"-1" + std::u16string(400, u'0') + u".5e-3", Tipo::Real},
      {u"\"\\ud800\\udc00\\udc00\"", Tipo::Texto},
      {u"true", Tipo::Verdadeiro},
      {u"false", Tipo::Falso},
      {u"null", Tipo::Nulo},
      {u"\"a\\\"b\"", Tipo::Texto},
      {u"\"\"", Tipo::Texto},
      {u"{\"x\": [1, 2,], \"y\": {},}", Tipo::Objeto},
      {u"[ {}, [], ]", Tipo::Lista},
      {u"[{\"a\":[{}]}]", Tipo::Lista},
      {Aninhado(15, u"1"), Tipo::Lista},
      {Aninhado(16, u"1"), Tipo::Lista},
      {Aninhado(100, u""), Tipo::Lista},
  };
  for (const ValorCase& c : casos) {
    for (std::u16string_view antes : {u"", u" /* a ] } */ ", u"\n// x\n\t"}) {
      for (std::u16string_view depois : {u"}", u" ,}", u"/**/}"}) {
        const std::u16string texto =
            u"{\"Periodo\":" + std::u16string(antes) + c.valor + std::u16string(depois) + u" [";
        SCOPED_TRACE(U8(texto));
        const MapeamentoJson m(texto);
        const LeituraJson& l = m.Leitura();
        ASSERT_EQ(l.raiz, RaizParametros::Objeto);
        const ValorJson& v = l.membros[kPeriodo];
        EXPECT_EQ(v.tipo, c.tipo);
        EXPECT_EQ(U8(std::u16string_view(texto).substr(v.inicio, v.fim - v.inicio)), U8(c.valor));
        EXPECT_EQ(l.consumido, texto.size() - 2);
        EXPECT_EQ(l.resto, texto.size() - 1);
      }
    }
  }
}

// The members of the Integer and Boolean fields, all 0, so that the mapping
// goes on to the text fields.
std::u16string Numericos() {
  std::u16string membros;
  for (std::size_t i = 0; i < kNumeroCampos; ++i) {
    if (kTiposCampos[i] != TipoCampo::Texto)
      membros += u"\"" + std::u16string(kNomesCampos[i]) + u"\": 0, ";
  }
  return membros;
}

TEST(LerJson, AStringWithoutEscapesIsAViewIntoTheText) {
  const std::u16string texto =
      u"{" + Numericos() +
      u"\"Periodo\": \"'2024-03-01' and '2024-03-31'\", \"Periodo2\": \"a\\tb\", "
      u"\"Periodo3\": \"\\u0041\"}";
  const MapeamentoJson m(texto);
  const LeituraJson& l = m.Leitura();
  const std::u16string_view simples = l.membros[kPeriodo].texto;
  EXPECT_EQ(U8(simples), "'2024-03-01' and '2024-03-31'");
  EXPECT_EQ(simples.data(), texto.data() + texto.find(u"'2024"));
  // Decoded into the reading's own storage, both at once, neither moved by
  // the other.
  EXPECT_EQ(U8(l.membros[kPeriodo + 1].texto), "a\tb");
  EXPECT_EQ(U8(l.membros[kPeriodo + 2].texto), "A");
  for (std::size_t i : {kPeriodo + 1, kPeriodo + 2}) {
    const char16_t* p = l.membros[i].texto.data();
    EXPECT_TRUE(p >= l.curto.data() && p < l.curto.data() + l.curto.size()) << i;
  }
  // Longer than the reading's room: in a block of its own.
  std::u16string longo = u"{\"Periodo\": \"";
  for (std::size_t i = 0; i < l.curto.size(); ++i) longo += u"\\u0041";
  const MapeamentoJson m_longo(longo + u"\"}");
  const std::u16string_view decodificado = m_longo.Leitura().membros[kPeriodo].texto;
  EXPECT_EQ(decodificado, std::u16string(l.curto.size(), u'A'));
  EXPECT_EQ(decodificado.data(), m_longo.Leitura().proprio.data());
  EXPECT_EQ(m.Parametros().Periodo.data(), simples.data());
}

// Every text field given a number, or a string with escapes, at once: each
// keeps its own text while the others are written.
TEST(MapeamentoJson, EveryTextFieldHoldsItsNumberOrItsDecodedString) {
  std::u16string numeros = u"{", escapados = u"{";
  TConsultaGeralPar com_numeros, com_escapes;
  std::size_t i = 0;
  VisitarCampos(com_numeros, [&](std::u16string_view nome, auto& campo) {
    const std::u16string n = u"\"" + std::u16string(nome) + u"\": ";
    if (numeros.size() > 1) {
      numeros += u", ";
      escapados += u", ";
    }
    numeros += n;
    escapados += n;
    if constexpr (std::is_same_v<std::decay_t<decltype(campo)>, std::u16string>) {
      const std::u16string d = u"-12345678901234567" + std::u16string(1, u'0' + i % 10);
      numeros += d;
      campo = d;
      escapados += u"\"x\\u00e9\\\"" + std::u16string(i, u'y') + u"\"";
    } else {
      numeros += u"1";
      escapados += u"1";
      campo = 1;
    }
    ++i;
  });
  numeros += u"}";
  escapados += u"}";
  i = 0;
  com_escapes = com_numeros;
  VisitarCampos(com_escapes, [&](std::u16string_view, auto& campo) {
    if constexpr (std::is_same_v<std::decay_t<decltype(campo)>, std::u16string>) {
      campo = u"x\u00e9\"" + std::u16string(i, u'y');
    }
    ++i;
  });
  const MapeamentoJson m(numeros);
  EXPECT_EQ(m.CamposMapeados(), kNumeroCampos);
  EXPECT_EQ(detalhe::Copia(m.Parametros()), com_numeros);
  EXPECT_EQ(TConsultaGeralPar::FromJson(escapados), com_escapes);
}

struct NumeroCase {
  std::u16string numero;  // as the text writes it
  Tipo tipo;
  std::uint64_t baixos;  // Longo: the low 64 bits, else 0
  double real;           // Real: infinite, else 0
};

// A whole number beyond 64 bits keeps its text and its low 64 bits; one no
// double holds keeps its text and reads as infinite. The same for a member and
// for a string's content read again, which keeps its view within the content.
TEST(LerJson, ANumberTheReaderHoldsNoValueForKeepsItsText) {
  constexpr double kInfinito = HUGE_VAL;
  const NumeroCase casos[] = {
      {u"18446744073709551616", Tipo::Longo, 0, 0},
      {u"18446744073709551621", Tipo::Longo, 5, 0},
      {u"-9223372036854775809", Tipo::Longo, 0x7FFFFFFFFFFFFFFF, 0},
      {u"-18446744073709551617", Tipo::Longo, 0xFFFFFFFFFFFFFFFF, 0},
      // 10^400 + 7: 2^64 divides 10^400.
      {u"1" + std::u16string(399, u'0') + u"7", Tipo::Longo, 7, 0},
      {u"1e309", Tipo::Real, 0, kInfinito},
      {u"-1E+400", Tipo::Real, 0, -kInfinito},
      {u"2e308", Tipo::Real, 0, kInfinito},
      {u"0.5e400", Tipo::Real, 0, kInfinito},
      {u"9" + std::u16string(400, u'9') + u".5", Tipo::Real, 0, kInfinito},
  };
  for (const NumeroCase& c : casos) {
    SCOPED_TRACE(U8(c.numero));
    const std::u16string texto = u"{\"Periodo\": " + c.numero + u"}";
    const MapeamentoJson m(texto);
    const ValorJson& membro = m.Leitura().membros[kPeriodo];
    const std::u16string conteudo = u" /**/ " + c.numero + u" x";
    const ValorJson relido = detalhe::LerEscalar(conteudo);
    for (const ValorJson* v : {&membro, &relido}) {
      EXPECT_EQ(v->tipo, c.tipo);
      EXPECT_EQ(U8(v->texto), U8(c.numero));
      EXPECT_EQ(v->natural, c.baixos);
      EXPECT_EQ(v->real, c.real);
    }
    EXPECT_EQ(membro.texto.data(), texto.data() + 12);
    EXPECT_EQ(membro.fim - membro.inicio, c.numero.size());
    EXPECT_EQ(relido.texto.data(), conteudo.data() + 6);
  }
}

struct PlanoCase {
  std::u16string texto;
  bool plano;  // the flat pass reads it whole
};

// The flat pass takes what hosts send and finds in it what RapidJSON alone
// finds, member by member, with and without the diagnosis' notes; at
// anything else it gives up and RapidJSON reads the text from the start.
TEST(LerJson, TheFlatPassFindsWhatRapidJsonAloneFinds) {
  using namespace std::string_literals;
  std::vector<PlanoCase> casos = {
      {u"{}", true},
      {u" \n\r\t{ }\t", true},
      {u"{\"Periodo\": \"a\",}", true},
      {u"/* a */ {// b\n\"Periodo\"/**/:/***/\"a\" /* } */ ,// c\n}", true},
      {u"{\"Periodo\": \"\\u00e9\\n\\\"\\\\\\/\\b\\f\\r\\t\", \"Times\": \"\\u0031.2\"}", true},
      {u"{\"Periodo\": \"\\ud800\", \"Periodo2\": \"\\udc00\\ud800\\udc00\\ud800\\u0041\"}", true},
      {u"{\"Periodo\": \"\xD800 \xDC00\", \"Peri\\u006fdo2\": \"x\"}", true},
      {u"{\"X\": 1, \"Periodo\": \"a\", \"periodo\": null, \"\": true}", true},
      {u"{\"Periodo\": \"a\", \"Times\": 1, \"Periodo\": \"b\", \"Periodo\": 7}", true},
      {u"{\"EmpresaPadrao\": -0, \"RevendaPadrao\": 123456789012345678, "
       u"\"ConsiderarRevenda\": -123456789012345678, \"Periodo\": 0}",
       true},
      {u"{\"EmpresaPadrao\": \"12\", \"VendaDireta\": \"true\", \"nf_honda\": 2}", true},
      {u"{\"Periodo\": \"a\"} [", true},
      {u"{\"Periodo\": \"a\"}\0x"s, true},
      {u"{\"Periodo\": \"a\"}/", true},
      {u"", false},
      {u"[]", false},
      {u"\"x\"", false},
      {u"12", false},
      {u"null", false},
      {u"{\"Periodo\": {}}", false},
      {u"{\"Periodo\": [1]}", false},
      {u"{\"Periodo\": 1234567890123456789}", false},
      {u"{\"Periodo\": 1.5}", false},
      {u"{\"Periodo\": 1e2}", false},
      {u"{\"Periodo\": -}", false},
      {u"{\"Periodo\": 01}", false},
      {u"{\"Periodo\": \"a\x01\"}", false},
      {u"{\"Periodo\": \"a\0b\"}"s, false},
      {u"{\"Periodo\": \"a", false},
      {u"{\"Periodo\": \"\\x\"}", false},
      {u"{\"Periodo\": \"\\u12g4\"}", false},
      {u"{\"Periodo\": \"\\ud800\\u12g4\"}", false},
      {u"{\"Periodo\": \"\\u12", false},
      {u"{\"Periodo\" \"a\"}", false},
      {u"{,}", false},
      {u"{\"a\": 1,,}", false},
      {u"{\"a\": 1 \"b\": 2}", false},
      {u"{\"a\": tru}", false},
      {u"{\"a\": truex}", false},
      {u"{\"a\": nul", false},
      {u"{/x}", false},
      {u"{/* open", false},
      {u"{\"a\": 1 /* \0 */}"s, false},
      {u"{\"a\": 1 // \0\n}"s, false},
      {u"{\"a\": 1", false},
  };
  for (const teste::CasoGolden& g : teste::CasosGolden(QVCONSULTA_GOLDEN_DIR)) {
    casos.push_back({teste::U16(g.json), true});
  }
  // Strings of every length about the scan's steps of eight and sixteen, of
  // code units below 0x8000 and above, ending at the quote, at an escape or
  // at a control character.
  for (std::size_t n = 0; n <= 50; ++n) {
    for (char16_t c : {u'x', u'\uAC00'}) {
      const std::u16string corrida(n, c);
      casos.push_back({u"{\"Periodo\": \"" + corrida + u"\"}", true});
      casos.push_back({u"{\"Periodo\": \"" + corrida + u"\\n" + corrida + u"\"}", true});
      casos.push_back({u"{\"Periodo\": \"" + corrida + u"\x1f\"}", false});
    }
  }
  // Escapes beyond the reading's room for decoded strings.
  std::u16string escapes;
  for (int i = 0; i < 200; ++i) escapes += u"\\u00e9\\n";
  casos.push_back(
      {u"{\"Periodo\": \"" + escapes + u"\", \"Periodo2\": \"" + escapes + u"\"}", true});
  for (const PlanoCase& c : casos) {
    SCOPED_TRACE(U8(c.texto));
    for (bool anotar : {false, true}) {
      LeituraJson l;
      EXPECT_EQ(detalhe::LerJsonPlano(c.texto, anotar, l), c.plano);
    }
    EXPECT_EQ(teste::DiferencaDoPlano(c.texto), "");
  }
}

struct ErroCase {
  std::u16string texto;
  std::size_t posicao;
  const char* motivo;
};

// What the iterative parser says, which the recursive one would say
// otherwise for some texts (a text that starts with a closing bracket).
TEST(LerJson, AnErrorIsTheIterativeParsersAccount) {
  const ErroCase casos[] = {
      {u"]", 0, "The document is empty."},
      {u"  }x", 2, "The document is empty."},
      {u"{\"Periodo\" 1}", 11, "Missing a colon after a name of object member."},
      {u"{\"Periodo\": " + std::u16string(30, u'[') + u"1 2", 44,
       "Missing a comma or ']' after an array element."},
      {u"[1,,]", 3, "Invalid value."},
      // Past a number too long for a double, as past any other.
      {u"{\"Periodo\": 1" + std::u16string(400, u'0') + u".}", 414,
       "Miss fraction part in number."},
      {u"{\"Periodo\": -1e400e}", 18, "Missing a comma or '}' after an object member."},
      {u"{\"Periodo\": 0.5e400", 19, "Missing a comma or '}' after an object member."},
      {u"[1" + std::u16string(400, u'0') + u"e+]", 404, "Miss exponent in number."},
      // An escape that is none, after an unpaired surrogate.
      {u"[\"\\ud800\\uDC0g\"]", 8, "Incorrect hex digit after \\u escape in string."},
      {u"[\"\\ud800\\x\"]", 8, "Invalid escape character in string."},
  };
  for (const ErroCase& c : casos) {
    SCOPED_TRACE(U8(c.texto));
    const MapeamentoJson m(c.texto);
    const LeituraJson& l = m.Leitura();
    EXPECT_EQ(l.raiz, RaizParametros::Nenhuma);
    EXPECT_EQ(l.posicao_erro, c.posicao);
    EXPECT_STREQ(l.motivo_erro, c.motivo);
    EXPECT_EQ(l.membros[kPeriodo].tipo, Tipo::Ausente);
  }
}

}  // namespace
}  // namespace qvconsulta
