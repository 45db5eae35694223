#include "qvconsulta/uClassesCompartilhadas.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "Utf8.h"
#include "support/Texto.h"

namespace qvconsulta {

// Shows a record as one line, so a failed comparison says which field differs.
void PrintTo(const TConsultaGeralPar& par, std::ostream* os) {
  VisitarCampos(par, [os](std::u16string_view nome, const auto& v) {
    *os << teste::U8(nome) << '=';
    if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::u16string>) {
      *os << ferramenta::JsonTexto(v);
    } else {
      *os << +v;
    }
    *os << ' ';
  });
}

namespace {

using teste::U8;

// Every member, each value different from its field's default.
const std::pair<std::u16string_view, std::u16string_view> kMembros[kNumeroCampos] = {
    {u"ConsiderarRevenda", u"1"},
    {u"EmpresaPadrao", u"10"},
    {u"RevendaPadrao", u"-3"},
    {u"VendasInternas", u"true"},
    {u"Separa_Val_Industrializacao", u"true"},
    {u"nf_honda", u"true"},
    {u"Nao_Subtrair_Franquia", u"true"},
    {u"SomarPCC_Servicos", u"true"},
    {u"VendaDireta", u"true"},
    {u"OutrosServicos", u"true"},
    {u"OutrosServicosDevolucao", u"true"},
    {u"EmpresaRevenda", u"\"1.2\""},
    {u"Transacoes", u"\"'V01'\""},
    {u"BancoDados", u"\"DB2\""},
    {u"LinhasExcluidas", u"\" AND 1=1\""},
    {u"DeducoesVeiculos", u"\"sum(0)\""},
    {u"Departamento", u"\"1.2.3\""},
    {u"Times", u"\"1.2.4\""},
    {u"Transacao_DescLivre", u"\"'L1'\""},
    {u"Transacao_DescLivreDevolucao", u"\"'L2'\""},
    {u"Periodo", u"\"'a' and 'b'\""},
    {u"Periodo2", u"\"'c' and 'd'\""},
    {u"Periodo3", u"\"'e' and 'f'\""},
};

const TConsultaGeralPar kCheio{
    .ConsiderarRevenda = 1, .EmpresaPadrao = 10, .RevendaPadrao = -3,
    .VendasInternas = true, .Separa_Val_Industrializacao = true, .nf_honda = true,
    .Nao_Subtrair_Franquia = true, .SomarPCC_Servicos = true, .VendaDireta = true,
    .OutrosServicos = true, .OutrosServicosDevolucao = true,
    .EmpresaRevenda = u"1.2", .Transacoes = u"'V01'", .BancoDados = u"DB2",
    .LinhasExcluidas = u" AND 1=1", .DeducoesVeiculos = u"sum(0)", .Departamento = u"1.2.3",
    .Times = u"1.2.4", .Transacao_DescLivre = u"'L1'", .Transacao_DescLivreDevolucao = u"'L2'",
    .Periodo = u"'a' and 'b'", .Periodo2 = u"'c' and 'd'", .Periodo3 = u"'e' and 'f'"};

// The full object with some members given other values (nullopt drops one).
std::u16string Objeto(
    std::initializer_list<std::pair<std::u16string_view, std::optional<std::u16string_view>>>
        trocas = {}) {
  std::u16string s = u"{";
  for (auto [nome, valor] : kMembros) {
    std::optional<std::u16string_view> v = valor;
    for (auto [n, t] : trocas) {
      if (n == nome) v = t;
    }
    if (!v) continue;
    if (s.size() > 1) s += u", ";
    s.append(u"\"").append(nome).append(u"\": ").append(*v);
  }
  return s + u"}";
}

// The full record with fields from `campo` on left at their defaults.
TConsultaGeralPar Ate(std::u16string_view campo, TConsultaGeralPar par = kCheio) {
  bool parado = false;
  VisitarCampos(par, [&](std::u16string_view nome, auto& v) {
    parado = parado || nome == campo;
    if (parado) v = std::decay_t<decltype(v)>{};
  });
  return par;
}

template <class F>
TConsultaGeralPar Com(F&& mudar) {
  TConsultaGeralPar par = kCheio;
  mudar(par);
  return par;
}

struct MapeamentoCase {
  std::u16string texto;
  TConsultaGeralPar esperado;
};

void Verificar(const std::vector<MapeamentoCase>& casos) {
  for (const auto& c : casos) {
    SCOPED_TRACE("text: " + U8(c.texto));
    EXPECT_EQ(TConsultaGeralPar::FromJson(c.texto), c.esperado);
  }
}

TEST(TConsultaGeralPar, DefaultsMatchTheRecordsContract) {
  const TConsultaGeralPar par;
  EXPECT_EQ(par.ConsiderarRevenda, 0);
  EXPECT_FALSE(par.VendaDireta);
  EXPECT_TRUE(par.Periodo.empty());
  std::size_t i = 0;
  VisitarCampos(par, [&](std::u16string_view nome, const auto&) {
    EXPECT_EQ(nome, kNomesCampos[i]);
    EXPECT_EQ(nome, kMembros[i++].first);
  });
  EXPECT_EQ(i, kNumeroCampos);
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
      // Beyond 64 bits a whole number reads as one with a fraction.
      {Objeto({{u"EmpresaPadrao", u"18446744073709551616"}}), Ate(u"EmpresaPadrao")},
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
      {Objeto({{u"EmpresaPadrao", u"18446744073709551615"}}), Com([](auto& p) { p.EmpresaPadrao = -1; })},
      {Objeto({{u"EmpresaPadrao", u"-9223372036854775808"}}), Com([](auto& p) { p.EmpresaPadrao = 0; })},
      {Objeto({{u"EmpresaPadrao", u"-0"}}), Com([](auto& p) { p.EmpresaPadrao = 0; })},
      {Objeto({{u"EmpresaPadrao", u"true"}}), Com([](auto& p) { p.EmpresaPadrao = 1; })},
      {Objeto({{u"EmpresaPadrao", u"false"}}), Com([](auto& p) { p.EmpresaPadrao = 0; })},
      // A Boolean tests the whole number, not its low 32 bits.
      {Objeto({{u"VendaDireta", u"4294967296"}}), kCheio},
      {Objeto({{u"VendaDireta", u"2"}}), kCheio},
      {Objeto({{u"VendaDireta", u"-1"}}), kCheio},
      {Objeto({{u"VendaDireta", u"0"}}), Com([](auto& p) { p.VendaDireta = false; })},
      {Objeto({{u"VendaDireta", u"false"}}), Com([](auto& p) { p.VendaDireta = false; })},
      // A string is read again as lenient prefix JSON.
      {Objeto({{u"EmpresaPadrao", u"\"5 abc\""}}), Com([](auto& p) { p.EmpresaPadrao = 5; })},
      {Objeto({{u"EmpresaPadrao", u"\" 12\""}}), Com([](auto& p) { p.EmpresaPadrao = 12; })},
      {Objeto({{u"EmpresaPadrao", u"\"/* c */ 7\""}}), Com([](auto& p) { p.EmpresaPadrao = 7; })},
      {Objeto({{u"EmpresaPadrao", u"\"4294967297\""}}), Com([](auto& p) { p.EmpresaPadrao = 1; })},
      {Objeto({{u"EmpresaPadrao", u"\"true\""}}), Com([](auto& p) { p.EmpresaPadrao = 1; })},
      {Objeto({{u"VendaDireta", u"\"0\""}}), Com([](auto& p) { p.VendaDireta = false; })},
      {Objeto({{u"VendaDireta", u"\"false\""}}), Com([](auto& p) { p.VendaDireta = false; })},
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
      {Objeto({{u"Transacoes", u"18446744073709551616"}}),
       Com([](auto& p) { p.Transacoes = u"18446744073709551616"; })},
      // Escapes are undone; names are compared after unescaping.
      {Objeto({{u"Transacoes", u"\"\\u0041\\n\\\"\\\\\\/\""}}),
       Com([](auto& p) { p.Transacoes = u"A\n\"\\/"; })},
      {Objeto({{u"Transacoes", u"\"\\ud83d\\ude00\""}}), Com([](auto& p) { p.Transacoes = u"\U0001F600"; })},
      {Objeto({{u"Transacoes", u"\"a\\u0000b\""}}),
       Com([](auto& p) { p.Transacoes = std::u16string(u"a\0b", 3); })},
      // Another letter case is another member: the field reads it as missing.
      {u"{\"periodo\": \"x\", " + Objeto({{u"Periodo", std::nullopt}}).substr(1),
       Com([](auto& p) { p.Periodo.clear(); })},
  });
  Verificar({{u"{\"ConsiderarRevenda\": 0, \"EmpresaPadrao\": 0, \"RevendaPadrao\": 0, "
              u"\"VendasInternas\": 0, \"Separa_Val_Industrializacao\": 0, \"nf_honda\": 0, "
              u"\"Nao_Subtrair_Franquia\": 0, \"SomarPCC_Servicos\": 0, \"VendaDireta\": 0, "
              u"\"OutrosServicos\": 0, \"OutrosServicosDevolucao\": 0, "
              u"\"Peri\\u006fdo\": \"x\", \"Periodo2\": \"a\", \"Periodo2\": \"b\"}",
              TConsultaGeralPar{.Periodo = u"x", .Periodo2 = u"b"}}});
}

TEST(TConsultaGeralParFromJson, SurrogatesPassThroughOrMakeTheTextUnreadable) {
  Verificar({
      // Raw unpaired surrogates are kept as they are.
      {Objeto({{u"Times", u"\"\xD800.\xDC00\""}}), Com([](auto& p) { p.Times = u"\xD800.\xDC00"; })},
      // Escaped unpaired ones are rejected by the reader: nothing is mapped.
      {Objeto({{u"Times", u"\"\\ud800\""}}), {}},
      {Objeto({{u"Times", u"\"\\udc00\""}}), {}},
      {Objeto({{u"Times", u"\"\\ud800\\u0041\""}}), {}},
  });
}

TEST(TConsultaGeralParFromJson, DeepNestingIsSkipped) {
  std::u16string fundo(100000, u'[');
  Verificar({{u"{\"ConsiderarRevenda\": 1, \"x\": " + fundo, {}},
             {fundo, {}}});
  std::u16string fechado = std::u16string(1000, u'[') + std::u16string(1000, u']');
  Verificar({{Objeto({{u"Departamento", fechado}}), Ate(u"Departamento")}});
}

TEST(TConsultaGeralParFromJson, ReleasesEveryJsonValue) {
  const std::int64_t antes = ValoresJsonVivos();
  (void)TConsultaGeralPar::FromJson(Objeto());
  (void)TConsultaGeralPar::FromJson(u"{\"a\":");
  EXPECT_EQ(ValoresJsonVivos(), antes);
}

}  // namespace
}  // namespace qvconsulta
