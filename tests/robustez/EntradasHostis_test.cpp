// Hostile parameter texts and key lists: each still gives a text, the text
// the mapped record composes to, and leaves no allocation and no JSON value
// behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "Alocacoes.h"
#include "qvconsulta/interno/Codificacao.h"
#include "qvconsulta/interno/ValoresJson.h"
#include "qvconsulta/qvconsulta.h"
#include "support/RegistroCheio.h"
#include "support/Texto.h"

namespace qvconsulta {
namespace {

using namespace std::string_view_literals;
using teste::U8;

// A text for a failure message, as a JSON literal (control characters
// escaped); long ones cut to their head.
std::string Amostra(std::u16string_view s) {
  if (s.size() <= 120) return detalhe::JsonTextoUtf8(s);
  return detalhe::JsonTextoUtf8(s.substr(0, 120)) + "... (" + std::to_string(s.size()) +
         " code units)";
}

std::u16string Repetir(std::u16string_view s, std::size_t n) {
  std::u16string r;
  r.reserve(s.size() * n);
  for (std::size_t i = 0; i < n; ++i) r += s;
  return r;
}

using teste::Ate;
using teste::Com;
using teste::kCheio;
using teste::kMembros;
using teste::Objeto;

std::u16string* CampoTexto(TConsultaGeralPar& par, std::u16string_view nome) {
  std::u16string* achado = nullptr;
  VisitarCampos(par, [&](std::u16string_view n, auto& v) {
    if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::u16string>) {
      if (n == nome) achado = &v;
    }
  });
  return achado;
}

// Maps and composes `parametros`, expecting the record `esperado` and its
// query, with nothing left allocated afterwards. Returns that query.
std::u16string Esperar(std::u16string_view parametros, const TConsultaGeralPar& esperado) {
  SCOPED_TRACE("text: " + Amostra(parametros));
  std::u16string consulta = ComporConsulta(esperado);
  const long antes = teste::AlocacoesVivas();
  bool mesmo_registro, mesma_consulta;
  {
    mesmo_registro = TConsultaGeralPar::FromJson(parametros) == esperado;
    mesma_consulta = ConsultaExecutivaGeral(parametros) == consulta;
  }
  EXPECT_EQ(teste::AlocacoesVivas(), antes);
  EXPECT_EQ(detalhe::ValoresJsonVivos(), 0);
  EXPECT_TRUE(mesmo_registro);
  if (!mesma_consulta) {
    ADD_FAILURE() << teste::Diferenca(U8(ConsultaExecutivaGeral(parametros)), U8(consulta));
  }
  return consulta;
}

// MontarFiltroChaves over `colunas`, expecting `esperado`, with nothing left
// allocated afterwards.
void EsperarFiltro(std::initializer_list<std::u16string_view> colunas, std::u16string_view lista,
                   std::u16string_view esperado) {
  SCOPED_TRACE("list: " + Amostra(lista));
  const long antes = teste::AlocacoesVivas();
  bool igual;
  std::size_t tamanho;
  {
    const std::u16string filtro = MontarFiltroChaves(colunas, lista);
    igual = filtro == esperado;
    tamanho = filtro.size();
  }
  EXPECT_EQ(teste::AlocacoesVivas(), antes);
  EXPECT_TRUE(igual) << "got " << tamanho << " code units, expected " << esperado.size()
                     << "; expected " << Amostra(esperado);
}

// The condition over one column E for `n` items that are all `item`.
std::u16string Condicao(std::u16string_view item, std::size_t n) {
  if (n == 0) return u"((1 = 0))";
  std::u16string r = u"((E = ";
  r.reserve(6 + (n - 1) * (13 + item.size()) + item.size() + 2);
  r += item;
  for (std::size_t i = 1; i < n; ++i) r.append(u" ) or ( E = ").append(item);
  return r + u"))";
}

// A fixed pseudo-random sequence, the same on every run and platform.
class Sorteio {
 public:
  std::uint32_t Proximo() {
    estado_ = estado_ * 1103515245u + 12345u;
    return estado_ >> 8;
  }

 private:
  std::uint32_t estado_ = 2024;
};

// The sizes the hostile lists are meant to have. Unoptimised builds (the
// sanitizer runs) read a tenth of them: every character costs there a
// hundred times more, and no path of the reader depends on the size.
#ifdef __OPTIMIZE__
constexpr std::size_t kEscala = 1;
#else
constexpr std::size_t kEscala = 10;
#endif
constexpr std::size_t kMilhaoDeChaves = 1000000 / kEscala;
constexpr std::size_t kDezMebibytes = std::size_t{10} * 1024 * 1024 / sizeof(char16_t) / kEscala;

TEST(EntradasHostis, DeepNestingIsReadWithoutRecursion) {
  const std::size_t n = 100000;
  const std::u16string abre(n, u'['), fecha(n, u']');
  const std::u16string aninhado = abre + u"1" + fecha;
  Esperar(abre, {});
  Esperar(aninhado, {});
  Esperar(std::u16string(n, u'{'), {});
  // A root object whose only member nests 10^5 objects deep: no field given.
  Esperar(Repetir(u"{\"a\":", n) + u"1" + std::u16string(n, u'}'), {});
  // Nested values in members are skipped by depth.
  Esperar(Objeto({}, {{u"Outro", aninhado}}), kCheio);
  Esperar(Objeto({{u"EmpresaRevenda", aninhado}}), Ate(u"EmpresaRevenda"));
  Esperar(Objeto({{u"Periodo3", abre}}), {});
  // A string read again as JSON may nest just as deep.
  Esperar(Objeto({{u"RevendaPadrao", u"\"" + abre + u"\""}}), Ate(u"RevendaPadrao"));
}

TEST(EntradasHostis, MillionKeysGiveAMillionGroups) {
  const std::size_t n = kMilhaoDeChaves;
  std::u16string lista = Repetir(u"1.2,", n);
  lista.pop_back();
  EsperarFiltro({u"E"}, lista, Condicao(u"1", n));
  // Blanks separate as commas do.
  EsperarFiltro({u"E"}, Repetir(u"7 ", n), Condicao(u"7", n));
  EXPECT_EQ(DividirListaChaves(lista).size(), n);
}

TEST(EntradasHostis, TenMebibytesOfBlanksAndCommas) {
  // Every comma closes one empty item, and a comma that ends the text one
  // more: the items can be counted without reading the list.
  constexpr char16_t kSimbolos[] = {u' ', u'\t', u'\r', u'\n', 0x01, 0x1F, u',', u','};
  Sorteio sorteio;
  std::u16string lista(kDezMebibytes, u' ');
  for (char16_t& c : lista) c = kSimbolos[sorteio.Proximo() % std::size(kSimbolos)];
  lista.back() = u',';
  const auto virgulas = static_cast<std::size_t>(std::count(lista.begin(), lista.end(), u','));
  EsperarFiltro({u"E"}, lista, Condicao(u"", virgulas + 1));

  std::u16string brancos(kDezMebibytes, u' ');
  for (std::size_t i = 0; i < brancos.size(); ++i) brancos[i] = static_cast<char16_t>(1 + i % 32);
  EsperarFiltro({u"E"}, brancos, u"((1 = 0))");

  // Quoted, all of it is one item.
  const std::u16string citado = u"\"" + lista + u"\"";
  EsperarFiltro({u"E"}, citado, u"((E = " + lista + u"))");
}

TEST(EntradasHostis, HugeListsInTheParameterText) {
  // Smaller than above: every branch reads them, and each is read twice.
  const std::size_t n = kMilhaoDeChaves / 10;
  std::u16string chaves = Repetir(u"1.2,", n);
  chaves.pop_back();
  const std::u16string brancos(kDezMebibytes / 10, u' ');
  const std::u16string texto = Objeto({{u"ConsiderarRevenda", u"0"},
                                       {u"EmpresaRevenda", u"\"" + chaves + u"\""},
                                       {u"Departamento", u"\"" + brancos + u"\""}});
  TConsultaGeralPar par = Com([&](auto& p) {
    p.ConsiderarRevenda = 0;
    p.EmpresaRevenda = chaves;
    p.Departamento = brancos;
  });
  const std::u16string consulta = Esperar(texto, par);
  EXPECT_NE(consulta.find(MontarFiltroChaves({u"FMC.EMPRESA", u"FMC.REVENDA"}, chaves)),
            std::u16string::npos);
  EXPECT_NE(consulta.find(u" and ((1 = 0))"), std::u16string::npos);
}

TEST(EntradasHostis, ControlCharactersAndNulInEveryStringField) {
  std::vector<char16_t> codigos;
  for (char16_t c = 0; c < 0x20; ++c) codigos.push_back(c);
  for (char16_t c = 0x7F; c < 0xA0; ++c) codigos.push_back(c);
  constexpr std::u16string_view kListas[] = {u"EmpresaRevenda", u"Departamento", u"Times"};
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";

  for (char16_t c : codigos) {
    SCOPED_TRACE("code " + std::to_string(+c));
    // The character between two keys, in all twelve string fields at once.
    const std::u16string valor = std::u16string(u"1.2") + c + u"3.4";
    const std::u16string escapado =
        std::u16string(u"\"1.2\\u00") + kHex[c >> 4] + kHex[c & 0xF] + u"3.4\"";
    const std::u16string cru = u"\"" + valor + u"\"";
    std::u16string texto_escapado = u"{", texto_cru = u"{";
    TConsultaGeralPar esperado = kCheio;
    for (std::size_t campo = 0; campo < kNumeroCampos; ++campo) {
      const std::u16string_view nome = kNomesCampos[campo];
      std::u16string* texto = CampoTexto(esperado, nome);
      if (texto != nullptr) *texto = valor;
      for (std::u16string* t : {&texto_escapado, &texto_cru}) {
        const std::u16string_view v = texto == nullptr  ? kMembros[campo].second
                                      : t == &texto_cru ? cru
                                                        : escapado;
        t->append(campo == 0 ? u"\"" : u",\"").append(nome).append(u"\":").append(v);
      }
    }
    Esperar(texto_escapado + u"}", esperado);
    // Unescaped, a control character below 0x20 makes the text no JSON;
    // DEL and the C1 controls are ordinary characters.
    Esperar(texto_cru + u"}", c < 0x20 ? TConsultaGeralPar{} : esperado);

    if (c < 0x20) {
      // In a key list a blank separates keys, NUL ends the list.
      TConsultaGeralPar separado = esperado;
      for (std::u16string_view lista : kListas) {
        *CampoTexto(separado, lista) = c == 0 ? u"1.2" : u"1.2,3.4";
      }
      EXPECT_EQ(ComporConsulta(esperado), ComporConsulta(separado));
    }
  }
}

TEST(EntradasHostis, UnpairedSurrogatesEscapedAndRaw) {
  struct Caso {
    std::u16string_view valor;    // the Periodo member as written
    std::u16string_view periodo;  // what the field holds
  };
  const Caso casos[] = {
      // Raw, they pass through.
      {u"\"\xD800\"", u"\xD800"},
      {u"\"\xDC00\"", u"\xDC00"},
      {u"\"a\xDBFF\"", u"a\xDBFF"},
      {u"\"\xDFFF\xD800\"", u"\xDFFF\xD800"},
      {u"\"\xD800\xD800\xDC00\"", u"\xD800\xD800\xDC00"},
      {u"\"\\u0041\xDC00\"", u"A\xDC00"},
      // Escaped, each is its code unit, as a raw one is; a pair is one character.
      {u"\"\\ud800\"", u"\xD800"},
      {u"\"\\udc00\"", u"\xDC00"},
      {u"\"\\udfff\\ud800\"", u"\xDFFF\xD800"},
      {u"\"\\ud800\\u0041\"",
       u"\xD800"
       u"A"},
      {u"\"\\ud800\\ud800\"", u"\xD800\xD800"},
      {u"\"\\ud800\xDC00\"", u"\xD800\xDC00"},
      {u"\"\\udbff\\udfff\"", u"\U0010FFFF"},
  };
  for (const Caso& c : casos) {
    Esperar(Objeto({{u"Periodo", c.valor}}), Com([&](auto& p) { p.Periodo = c.periodo; }));
  }
  // In a member name: a member of no field.
  Esperar(Objeto({}, {{u"\\udc00", u"1"}}), kCheio);
  Esperar(Objeto({{u"Periodo", std::nullopt}}, {{u"Periodo\xD800", u"\"x\""}}),
          Com([](auto& p) { p.Periodo.clear(); }));
  // After the object, nothing is read.
  Esperar(Objeto() + u"\xD800", kCheio);

  // In key lists, each stands alone as one character.
  EsperarFiltro({u"A", u"B"}, u"\xD800.\xDC00,\xDBFF",
                u"((A = \xD800 and B = \xDC00 ) or ( A = \xDBFF and B = \xDBFF))");
  EsperarFiltro({u"A"}, u"1.\xD800", u"((A = 1))");
  EsperarFiltro({u"A", u"B"}, u"\xDC00\xD800.\U0001F600",
                u"((A = \xDC00\xD800 and B = \U0001F600))");
  // A lone high surrogate does not take the comma after it as its pair.
  EsperarFiltro({u"A"}, u"\xD800,", u"((A = \xD800 ) or ( A = ))");
  Esperar(Objeto({{u"Times", u"\"\xD800 \xDC00\""}}),
          Com([](auto& p) { p.Times = u"\xD800 \xDC00"; }));
}

TEST(EntradasHostis, ByteOrderMarkAlone) {
  for (std::u16string_view texto :
       {u"\uFEFF"sv, u"\uFEFF\uFEFF"sv, u" \uFEFF "sv, u"\uFFFE"sv, u"\uFEFF\0"sv}) {
    Esperar(texto, {});
  }
  // Inside texts and lists it is an ordinary character, not a blank.
  Esperar(Objeto({{u"Periodo", u"\"\uFEFF\""}}), Com([](auto& p) { p.Periodo = u"\uFEFF"; }));
  EsperarFiltro({u"A", u"B"}, u"\uFEFF1.2", u"((A = \uFEFF1 and B = 2))");
  EsperarFiltro({u"A"}, u"\uFEFF", u"((A = \uFEFF))");
}

TEST(EntradasHostis, NumbersAtTheEdges) {
  struct Caso {
    std::u16string_view numero;
    // nullopt: the field stops the mapping.
    std::optional<std::int32_t> inteiro;
    std::optional<bool> booleano;
  };
  constexpr std::int32_t kMinimo = -2147483647 - 1;
  const Caso casos[] = {
      {u"2147483647", 2147483647, true},
      {u"2147483648", kMinimo, true},
      {u"-2147483648", kMinimo, true},
      {u"-2147483649", 2147483647, true},
      {u"4294967296", 0, true},
      {u"9223372036854775807", -1, true},
      {u"9223372036854775808", 0, true},
      {u"-9223372036854775808", 0, true},
      {u"18446744073709551615", -1, true},
      {u"-0", 0, false},
      {u"-9223372036854775809", -1, true},
      {u"18446744073709551616", 0, true},
      {u"-18446744073709551617", -1, true},
      {u"1e308", std::nullopt, std::nullopt},
      {u"-1e308", std::nullopt, std::nullopt},
      {u"1.7976931348623157e308", std::nullopt, std::nullopt},
      {u"4.9e-324", std::nullopt, std::nullopt},
      {u"1e-400", std::nullopt, std::nullopt},
      {u"-0.0", std::nullopt, std::nullopt},
      {u"0e0", std::nullopt, std::nullopt},
      {u"1e309", std::nullopt, std::nullopt},
      {u"-1e400", std::nullopt, std::nullopt},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE("number " + U8(c.numero));
    const std::u16string entre_aspas = u"\"" + std::u16string(c.numero) + u"\"";
    for (std::u16string_view valor : {c.numero, std::u16string_view(entre_aspas)}) {
      // An integer: its low 32 bits, written into the direct sales branch.
      const TConsultaGeralPar inteiro =
          c.inteiro ? Com([&](auto& p) { p.EmpresaPadrao = p.RevendaPadrao = *c.inteiro; })
                    : Ate(u"EmpresaPadrao");
      Esperar(Objeto({{u"EmpresaPadrao", valor}, {u"RevendaPadrao", valor}}), inteiro);
      if (c.inteiro) {
        const std::string decimal = std::to_string(*c.inteiro);
        EXPECT_NE(U8(ConsultaExecutivaGeral(
                         Objeto({{u"EmpresaPadrao", valor}, {u"RevendaPadrao", valor}})))
                      .find(" where  VEI.EMPRESA = " + decimal +
                            " and    VEI.REVENDA_ORIGEM = " + decimal + " and"),
                  std::string::npos);
      }
      Esperar(
          Objeto({{u"VendaDireta", valor}}),
          c.booleano ? Com([&](auto& p) { p.VendaDireta = *c.booleano; }) : Ate(u"VendaDireta"));
    }

    // A string field takes the number written in JSON form: a whole number
    // exactly, one no double holds as written, any other as a text that reads
    // back to the same value.
    const TConsultaGeralPar par = TConsultaGeralPar::FromJson(Objeto({{u"Periodo", c.numero}}));
    EXPECT_EQ(Com([&](auto& p) { p.Periodo = par.Periodo; }), par);
    const double valor = std::strtod(U8(c.numero).c_str(), nullptr);
    EXPECT_EQ(std::strtod(U8(par.Periodo).c_str(), nullptr), valor);
    if ((c.inteiro && c.numero != u"-0") || std::isinf(valor)) {
      EXPECT_EQ(par.Periodo, c.numero);
    }
  }
  // Beyond the range of a double, the number as written.
  Esperar(Objeto({{u"Periodo", u"-1e400"}}), Com([](auto& p) { p.Periodo = u"-1e400"; }));
}

TEST(EntradasHostis, MemberNamesThatDifferOnlyInCaseOrByEscapes) {
  struct Caso {
    std::u16string texto;
    TConsultaGeralPar esperado;
  };
  auto sem = [](std::u16string_view nome, std::u16string_view outro_nome) {
    std::u16string_view valor;
    for (const auto& [n, v] : kMembros) {
      if (n == nome) valor = v;
    }
    return Objeto({{nome, std::nullopt}}, {{outro_nome, valor}});
  };
  const Caso casos[] = {
      // Names compare exactly: another case, blank, NUL or mark is another name.
      {sem(u"ConsiderarRevenda", u"considerarRevenda"), {}},
      {sem(u"ConsiderarRevenda", u"CONSIDERARREVENDA"), {}},
      {sem(u"ConsiderarRevenda", u"ConsiderarRevenda "), {}},
      {sem(u"ConsiderarRevenda", u"ConsiderarRevenda\\u0000"), {}},
      {sem(u"nf_honda", u"NF_HONDA"), Ate(u"nf_honda")},
      {sem(u"Periodo", u"periodo"), Com([](auto& p) { p.Periodo.clear(); })},
      {sem(u"Periodo", u"Peri\\u00f3do"), Com([](auto& p) { p.Periodo.clear(); })},
      {sem(u"Periodo", u"Periodo\u0301"), Com([](auto& p) { p.Periodo.clear(); })},
      {sem(u"Periodo", u"\uFF30eriodo"), Com([](auto& p) { p.Periodo.clear(); })},
      // Escapes are read before names compare.
      {sem(u"ConsiderarRevenda", u"Consider\\u0061rRevenda"), kCheio},
      {sem(u"ConsiderarRevenda", u"\\u0043onsiderarRevenda"), kCheio},
      {sem(u"Periodo", u"P\\u0065riodo"), kCheio},
      {sem(u"Separa_Val_Industrializacao", u"Separa\\u005fVal_Industrializacao"), kCheio},
      // The exact name counts, whatever stands beside it.
      {Objeto({}, {{u"periodo", u"\"x\""}, {u"PERIODO", u"[1]"}}), kCheio},
  };
  for (const Caso& c : casos) Esperar(c.texto, c.esperado);
}

TEST(EntradasHostis, EveryCutOfTheObjectGivesTheDefaults) {
  const std::u16string texto = Objeto();
  for (std::size_t n = 0; n < texto.size(); ++n) {
    Esperar(std::u16string_view(texto).substr(0, n), {});
  }
}

}  // namespace
}  // namespace qvconsulta
