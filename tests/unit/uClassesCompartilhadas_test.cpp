#include "qvconsulta/uClassesCompartilhadas.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "qvconsulta/interno/ValoresJson.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "qvconsulta/interno/Codificacao.h"
#include "support/RegistroCheio.h"
#include "support/Texto.h"

namespace qvconsulta {

// Shows a record as one line, so a failed comparison says which field differs.
void PrintTo(const TConsultaGeralPar& par, std::ostream* os) {
  VisitarCampos(par, [os](std::u16string_view nome, const auto& v) {
    *os << teste::U8(nome) << '=';
    if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::u16string>) {
      *os << detalhe::JsonTextoUtf8(v);
    } else {
      *os << +v;
    }
    *os << ' ';
  });
}

namespace {

using teste::U8;

using teste::Ate;
using teste::Com;
using teste::kCheio;
using teste::Objeto;

struct MapeamentoCase {
  std::u16string texto;
  TConsultaGeralPar esperado;
};

// Each text as it stands, and an object also with a member first that nests
// deeper than the reader's recursive parser reads, so that its iterative one
// reads the rest.
void Verificar(const std::vector<MapeamentoCase>& casos) {
  for (const auto& c : casos) {
    SCOPED_TRACE("text: " + U8(c.texto));
    EXPECT_EQ(TConsultaGeralPar::FromJson(c.texto), c.esperado);
    if (c.texto.starts_with(u'{')) {
      const std::u16string fundo = u"{\"x\": " + std::u16string(20, u'[') +
                                   std::u16string(20, u']') + u", " + c.texto.substr(1);
      EXPECT_EQ(TConsultaGeralPar::FromJson(fundo), c.esperado) << "read by the iterative parser";
    }
  }
}

TEST(TConsultaGeralPar, DefaultsMatchTheRecordsContract) {
  // Every field 0, false or empty by default; and the full record of the
  // tests away from the default in every field, so that a field added to
  // the table is given a value there.
  const TConsultaGeralPar par;
  std::vector<std::u16string_view> no_padrao;
  VisitarCampos(par, [&](std::u16string_view nome, const auto& v) {
    EXPECT_TRUE(v == std::decay_t<decltype(v)>{}) << U8(nome);
  });
  PercorrerCampos<std::u16string>(kCheio,
                                  [&](std::size_t i, std::u16string_view nome, const auto& v) {
                                    if (v == std::decay_t<decltype(v)>{}) no_padrao.push_back(nome);
                                    return i < kNumeroCampos;
                                  });
  EXPECT_TRUE(no_padrao.empty()) << U8(no_padrao.front())
                                 << " is at its default in kCheio (tests/support/RegistroCheio.h): "
                                    "give it a value there";
}

TEST(TConsultaGeralPar, FieldTableFollowsTheDeclarationOrder) {
  // The mapping visits the fields in the table's order, and designated
  // initializers follow the declaration's: the two must be one order, and
  // the table must give each member once.
  const TConsultaGeralPar par;
  std::vector<const char*> enderecos;
  VisitarCampos(par, [&](std::u16string_view, const auto& campo) {
    enderecos.push_back(reinterpret_cast<const char*>(&campo));
  });
  ASSERT_EQ(enderecos.size(), kNumeroCampos);
  for (std::size_t i = 1; i < enderecos.size(); ++i) {
    EXPECT_LT(enderecos[i - 1], enderecos[i]) << U8(kNomesCampos[i]);
  }
  EXPECT_LT(enderecos.back(), reinterpret_cast<const char*>(&par + 1));
  EXPECT_EQ(kTiposCampos[0], TipoCampo::Inteiro);
  EXPECT_EQ(kTiposCampos[3], TipoCampo::Booleano);
  EXPECT_EQ(kTiposCampos[11], TipoCampo::Texto);
}

TEST(TConsultaGeralParFromJson, RootThatIsNoObjectGivesDefaults) {
  Verificar({
      {u"", {}},
      {u"   ", {}},
      {u"null", {}},
      {u"[1, 2]", {}},
      {u"\"{}\"", {}},
      {u"5", {}},
      {u"true", {}},
      {u"{", {}},
      {u"not json", {}},
      {u"\uFEFF{\"ConsiderarRevenda\": 1}", {}},
      // Members seen before the text turns out incomplete do not count.
      {Objeto().substr(0, Objeto().size() - 1), {}},
  });
}

TEST(TConsultaGeralParFromJson, FullObjectFillsEveryField) {
  Verificar({
      {Objeto(), kCheio},
      // What follows the first value is ignored.
      {Objeto() + u" trailing {\"ConsiderarRevenda\": 5}", kCheio},
      // Comments and trailing commas are accepted; member order plays no part.
      {u"/* params */ {\"Periodo\": \"x\", // the period\n \"ConsiderarRevenda\": 2,}",
       Ate(u"EmpresaPadrao", TConsultaGeralPar{.ConsiderarRevenda = 2})},
  });
}

TEST(TConsultaGeralParFromJson, StopsAtTheFirstMemberThatDoesNotConvert) {
  Verificar({
      // A missing Integer or Boolean stops everything after it.
      {Objeto({{u"EmpresaPadrao", std::nullopt}}), Ate(u"EmpresaPadrao")},
      {Objeto({{u"ConsiderarRevenda", std::nullopt}}), {}},
      {Objeto({{u"OutrosServicosDevolucao", u"null"}}), Ate(u"OutrosServicosDevolucao")},
      {Objeto({{u"VendaDireta", u"1.0"}}), Ate(u"VendaDireta")},
      {Objeto({{u"EmpresaPadrao", u"1e2"}}), Ate(u"EmpresaPadrao")},
      {Objeto({{u"EmpresaPadrao", u"{}"}}), Ate(u"EmpresaPadrao")},
      {Objeto({{u"nf_honda", u"[true]"}}), Ate(u"nf_honda")},
      {Objeto({{u"EmpresaPadrao", u"\"abc\""}}), Ate(u"EmpresaPadrao")},
      {Objeto({{u"EmpresaPadrao", u"\"\""}}), Ate(u"EmpresaPadrao")},
      {Objeto({{u"EmpresaPadrao", u"\"\\\"5\\\"\""}}), Ate(u"EmpresaPadrao")},
      {Objeto({{u"EmpresaPadrao", u"\"null\""}}), Ate(u"EmpresaPadrao")},
      {Objeto({{u"EmpresaPadrao", u"\"1.5\""}}), Ate(u"EmpresaPadrao")},
      // So does one beyond the double's range, which has an exponent or a fraction.
      {Objeto({{u"EmpresaPadrao", u"1e309"}}), Ate(u"EmpresaPadrao")},
      {Objeto({{u"EmpresaPadrao", u"-1e400"}}), Ate(u"EmpresaPadrao")},
      {Objeto({{u"VendaDireta", u"2e308"}}), Ate(u"VendaDireta")},
      {Objeto({{u"VendaDireta", u"\"1e309\""}}), Ate(u"VendaDireta")},
      {Objeto({{u"EmpresaPadrao", u"1" + std::u16string(400, u'0') + u".5"}}),
       Ate(u"EmpresaPadrao")},
      // A string field stops only at an object or array.
      {Objeto({{u"Departamento", u"{\"a\": 1}"}}), Ate(u"Departamento")},
      {Objeto({{u"Times", u"[\"1.2\"]"}}), Ate(u"Times")},
  });
  // Another letter case is another member: missing.
  Verificar({{u"{\"considerarRevenda\": 1}", {}},
             {u"{\"ConsiderarRevenda\": 1, \"empresaPadrao\": 2}",
              Ate(u"EmpresaPadrao", TConsultaGeralPar{.ConsiderarRevenda = 1})}});
}

TEST(TConsultaGeralParFromJson, ConvertsIntegersAndBooleans) {
  Verificar({
      {Objeto({{u"EmpresaPadrao", u"4294967297"}}), Com([](auto& p) { p.EmpresaPadrao = 1; })},
      {Objeto({{u"EmpresaPadrao", u"2147483648"}}),
       Com([](auto& p) { p.EmpresaPadrao = -2147483647 - 1; })},
      {Objeto({{u"EmpresaPadrao", u"18446744073709551615"}}),
       Com([](auto& p) { p.EmpresaPadrao = -1; })},
      {Objeto({{u"EmpresaPadrao", u"-9223372036854775808"}}),
       Com([](auto& p) { p.EmpresaPadrao = 0; })},
      {Objeto({{u"EmpresaPadrao", u"-0"}}), Com([](auto& p) { p.EmpresaPadrao = 0; })},
      {Objeto({{u"EmpresaPadrao", u"true"}}), Com([](auto& p) { p.EmpresaPadrao = 1; })},
      {Objeto({{u"EmpresaPadrao", u"false"}}), Com([](auto& p) { p.EmpresaPadrao = 0; })},
      // Beyond 64 bits, the low 32 bits of the exact value.
      {Objeto({{u"EmpresaPadrao", u"18446744073709551621"}}),
       Com([](auto& p) { p.EmpresaPadrao = 5; })},
      {Objeto({{u"EmpresaPadrao", u"18446744073709551616"}}),
       Com([](auto& p) { p.EmpresaPadrao = 0; })},
      {Objeto({{u"EmpresaPadrao", u"-9223372036854775809"}}),
       Com([](auto& p) { p.EmpresaPadrao = -1; })},
      {Objeto({{u"EmpresaPadrao", u"123456789012345678901234567890"}}),
       Com([](auto& p) { p.EmpresaPadrao = 1312754386; })},
      {Objeto({{u"EmpresaPadrao", u"-123456789012345678901234567890"}}),
       Com([](auto& p) { p.EmpresaPadrao = -1312754386; })},
      // More digits than a double's range, 10^400 + 7.
      {Objeto({{u"EmpresaPadrao", u"1" + std::u16string(399, u'0') + u"7"}}),
       Com([](auto& p) { p.EmpresaPadrao = 7; })},
      // A Boolean tests the whole number, not its low 32 bits.
      {Objeto({{u"VendaDireta", u"4294967296"}}), kCheio},
      {Objeto({{u"VendaDireta", u"2"}}), kCheio},
      {Objeto({{u"VendaDireta", u"-1"}}), kCheio},
      {Objeto({{u"VendaDireta", u"0"}}), Com([](auto& p) { p.VendaDireta = false; })},
      {Objeto({{u"VendaDireta", u"false"}}), Com([](auto& p) { p.VendaDireta = false; })},
      {Objeto({{u"VendaDireta", u"18446744073709551616"}}), kCheio},
      {Objeto({{u"VendaDireta", u"-9223372036854775809"}}), kCheio},
      {Objeto({{u"VendaDireta", u"1" + std::u16string(400, u'0')}}), kCheio},
      {Objeto({{u"VendaDireta", u"-0"}}), Com([](auto& p) { p.VendaDireta = false; })},
      // A leading zero ends the number: what follows it is no JSON.
      {Objeto({{u"VendaDireta", u"000"}}), {}},
      // A string is read again as lenient prefix JSON.
      {Objeto({{u"EmpresaPadrao", u"\"5 abc\""}}), Com([](auto& p) { p.EmpresaPadrao = 5; })},
      {Objeto({{u"EmpresaPadrao", u"\" 12\""}}), Com([](auto& p) { p.EmpresaPadrao = 12; })},
      {Objeto({{u"EmpresaPadrao", u"\"/* c */ 7\""}}), Com([](auto& p) { p.EmpresaPadrao = 7; })},
      {Objeto({{u"EmpresaPadrao", u"\"4294967297\""}}), Com([](auto& p) { p.EmpresaPadrao = 1; })},
      {Objeto({{u"EmpresaPadrao", u"\"true\""}}), Com([](auto& p) { p.EmpresaPadrao = 1; })},
      {Objeto({{u"VendaDireta", u"\"0\""}}), Com([](auto& p) { p.VendaDireta = false; })},
      {Objeto({{u"VendaDireta", u"\"false\""}}), Com([](auto& p) { p.VendaDireta = false; })},
      {Objeto({{u"VendaDireta", u"\"-0\""}}), Com([](auto& p) { p.VendaDireta = false; })},
      {Objeto({{u"VendaDireta", u"\"000\""}}), Com([](auto& p) { p.VendaDireta = false; })},
      {Objeto({{u"VendaDireta", u"\"18446744073709551616\""}}), kCheio},
      {Objeto({{u"EmpresaPadrao", u"\" 18446744073709551621 x\""}}),
       Com([](auto& p) { p.EmpresaPadrao = 5; })},
      {Objeto({{u"EmpresaPadrao", u"\"-9223372036854775809\""}}),
       Com([](auto& p) { p.EmpresaPadrao = -1; })},
  });
}

TEST(TConsultaGeralParFromJson, ConvertsStrings) {
  Verificar({
      // null and a missing member both give the empty text, and mapping goes on.
      {Objeto({{u"Periodo", u"null"}}), Com([](auto& p) { p.Periodo.clear(); })},
      {Objeto({{u"Transacoes", std::nullopt}}), Com([](auto& p) { p.Transacoes.clear(); })},
      {Objeto({{u"Transacoes", u"true"}}), Com([](auto& p) { p.Transacoes = u"true"; })},
      {Objeto({{u"Transacoes", u"false"}}), Com([](auto& p) { p.Transacoes = u"false"; })},
      {Objeto({{u"Transacoes", u"12"}}), Com([](auto& p) { p.Transacoes = u"12"; })},
      {Objeto({{u"Transacoes", u"-5"}}), Com([](auto& p) { p.Transacoes = u"-5"; })},
      {Objeto({{u"Transacoes", u"18446744073709551615"}}),
       Com([](auto& p) { p.Transacoes = u"18446744073709551615"; })},
      {Objeto({{u"Transacoes", u"1.5"}}), Com([](auto& p) { p.Transacoes = u"1.5"; })},
      {Objeto({{u"Transacoes", u"1.0"}}), Com([](auto& p) { p.Transacoes = u"1"; })},
      {Objeto({{u"Transacoes", u"1e21"}}), Com([](auto& p) { p.Transacoes = u"1e+21"; })},
      {Objeto({{u"Transacoes", u"0.1"}}), Com([](auto& p) { p.Transacoes = u"0.1"; })},
      {Objeto({{u"Transacoes", u"1e5"}}), Com([](auto& p) { p.Transacoes = u"1e+05"; })},
      {Objeto({{u"Transacoes", u"1.50"}}), Com([](auto& p) { p.Transacoes = u"1.5"; })},
      {Objeto({{u"Transacoes", u"1e-400"}}), Com([](auto& p) { p.Transacoes = u"0"; })},
      // Beyond 64 bits, the digits as written.
      {Objeto({{u"Transacoes", u"18446744073709551616"}}),
       Com([](auto& p) { p.Transacoes = u"18446744073709551616"; })},
      {Objeto({{u"Transacoes", u"123456789012345678901234567890"}}),
       Com([](auto& p) { p.Transacoes = u"123456789012345678901234567890"; })},
      {Objeto({{u"Transacoes", u"-9223372036854775809"}}),
       Com([](auto& p) { p.Transacoes = u"-9223372036854775809"; })},
      {Objeto({{u"Transacoes", u"1" + std::u16string(400, u'0')}}),
       Com([](auto& p) { p.Transacoes = u"1" + std::u16string(400, u'0'); })},
      // Beyond the double's range, the number as written.
      {Objeto({{u"Transacoes", u"1e309"}}), Com([](auto& p) { p.Transacoes = u"1e309"; })},
      {Objeto({{u"Transacoes", u"-1E+400"}}), Com([](auto& p) { p.Transacoes = u"-1E+400"; })},
      {Objeto({{u"Transacoes", u"2e308"}}), Com([](auto& p) { p.Transacoes = u"2e308"; })},
      {Objeto({{u"Transacoes", u"0.5e400"}}), Com([](auto& p) { p.Transacoes = u"0.5e400"; })},
      {Objeto({{u"Transacoes", u"-1" + std::u16string(400, u'0') + u".25"}}),
       Com([](auto& p) { p.Transacoes = u"-1" + std::u16string(400, u'0') + u".25"; })},
      // Escapes are undone; names are compared after unescaping.
      {Objeto({{u"Transacoes", u"\"\\u0041\\n\\\"\\\\\\/\""}}),
       Com([](auto& p) { p.Transacoes = u"A\n\"\\/"; })},
      {Objeto({{u"Transacoes", u"\"\\ud83d\\ude00\""}}),
       Com([](auto& p) { p.Transacoes = u"\U0001F600"; })},
      {Objeto({{u"Transacoes", u"\"a\\u0000b\""}}),
       Com([](auto& p) { p.Transacoes = std::u16string(u"a\0b", 3); })},
      // Another letter case is another member: the field reads it as missing.
      {u"{\"periodo\": \"x\", " + Objeto({{u"Periodo", std::nullopt}}).substr(1),
       Com([](auto& p) { p.Periodo.clear(); })},
  });
  Verificar(
      {{u"{\"ConsiderarRevenda\": 0, \"EmpresaPadrao\": 0, \"RevendaPadrao\": 0, "
        u"\"VendasInternas\": 0, \"Separa_Val_Industrializacao\": 0, \"nf_honda\": 0, "
        u"\"Nao_Subtrair_Franquia\": 0, \"SomarPCC_Servicos\": 0, \"VendaDireta\": 0, "
        u"\"OutrosServicos\": 0, \"OutrosServicosDevolucao\": 0, "
        u"\"Peri\\u006fdo\": \"x\", \"Periodo2\": \"a\", \"Periodo2\": \"b\"}",
        TConsultaGeralPar{.Periodo = u"x", .Periodo2 = u"b"}}});
}

TEST(TConsultaGeralParFromJson, UnpairedSurrogatesPassThroughRawOrEscaped) {
  Verificar({
      {Objeto({{u"Times", u"\"\xD800.\xDC00\""}}),
       Com([](auto& p) { p.Times = u"\xD800.\xDC00"; })},
      {Objeto({{u"Times", u"\"\\ud800\""}}), Com([](auto& p) { p.Times = u"\xD800"; })},
      {Objeto({{u"Times", u"\"\\udc00\""}}), Com([](auto& p) { p.Times = u"\xDC00"; })},
      {Objeto({{u"Times", u"\"x\\uDBFFy\""}}), Com([](auto& p) { p.Times = u"x\xDBFFy"; })},
      // A high one followed by an escape that is no low one, a low one before a high one.
      {Objeto({{u"Times", u"\"\\ud800\\u0041\""}}), Com([](auto& p) {
         p.Times =
             u"\xD800"
             u"A";
       })},
      {Objeto({{u"Times", u"\"\\udc00\\ud800\""}}),
       Com([](auto& p) { p.Times = u"\xDC00\xD800"; })},
      {Objeto({{u"Times", u"\"\\ud800\\ud800\\udc00\""}}),
       Com([](auto& p) { p.Times = u"\xD800\U00010000"; })},
      {Objeto({{u"Times", u"\"\\ud800\\n\""}}), Com([](auto& p) { p.Times = u"\xD800\n"; })},
      {Objeto({{u"Times", u"\"\\ud800\xDC00\""}}), Com([](auto& p) { p.Times = u"\U00010000"; })},
      // For an Integer field, a code unit of the text read again.
      {Objeto({{u"EmpresaPadrao", u"\"5\\ud800\""}}), Com([](auto& p) { p.EmpresaPadrao = 5; })},
      {Objeto({{u"EmpresaPadrao", u"\"\\udc005\""}}), Ate(u"EmpresaPadrao")},
      // In a member name.
      {Objeto({}, {{u"Periodo\\ud800", u"1"}}), kCheio},
  });
  // An escape that is no escape still makes the text unreadable.
  Verificar({{Objeto({{u"Times", u"\"\\ud800\\uZZZZ\""}}), {}},
             {Objeto({{u"Times", u"\"\\ud80\""}}), {}}});
}

TEST(TConsultaGeralParFromJson, DeepNestingIsSkipped) {
  std::u16string fundo(100000, u'[');
  Verificar({{u"{\"ConsiderarRevenda\": 1, \"x\": " + fundo, {}}, {fundo, {}}});
  std::u16string fechado = std::u16string(1000, u'[') + std::u16string(1000, u']');
  Verificar({{Objeto({{u"Departamento", fechado}}), Ate(u"Departamento")}});
}

TEST(TConsultaGeralParFromJson, ReleasesEveryJsonValue) {
  const std::int64_t antes = detalhe::ValoresJsonVivos();
  (void)TConsultaGeralPar::FromJson(Objeto());
  (void)TConsultaGeralPar::FromJson(u"{\"a\":");
  EXPECT_EQ(detalhe::ValoresJsonVivos(), antes);
}

}  // namespace
TEST(TConsultaGeralParFromJson, TextLongerThanTheReaderCanCountIsOutOfMemory) {
#if defined(__linux__) && SIZE_MAX > UINT32_MAX
  // 2^32 code units of zeros that no page backs until read: the length alone
  // must refuse the text, or the reader would count its strings in 32 bits.
  const std::size_t n = std::size_t{1} << 32;
  void* p = mmap(nullptr, n * sizeof(char16_t), PROT_READ,
                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(p, MAP_FAILED);
  const std::u16string_view texto(static_cast<const char16_t*>(p), n);
  EXPECT_THROW(TConsultaGeralPar::FromJson(texto), std::bad_alloc);
  EXPECT_EQ(TConsultaGeralPar::FromJson(texto.substr(0, n - 1)), TConsultaGeralPar{});
  munmap(p, n * sizeof(char16_t));
#else
  GTEST_SKIP() << "needs a 64-bit Linux address space";
#endif
}

}  // namespace qvconsulta
