// What qvconsulta run does with the texts it is given: passwords kept out of
// what it prints, the timeout's seconds, what a connection can carry, dates
// with their era, decimal totals summed exactly.
#include "Valores.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "qvconsulta/interno/Codificacao.h"

namespace qvconsulta::ferramenta {
namespace {

TEST(MascararCadeia, HidesTheValueOfEveryPasswordKeyAndNothingElse) {
  struct Caso {
    const char *cadeia, *esperado;
  };
  const Caso casos[] = {
      {"Driver=x;Uid=u;Pwd=abc123", "Driver=x;Uid=u;Pwd=***"},
      {"Driver=x;PASSWORD=abc123;Server=h", "Driver=x;PASSWORD=***;Server=h"},
      {"Pwd=e", "Pwd=***"},
      // Keys in any case, blanks around them and the value.
      {"driver=x; pwd = abc123 ;Uid=u", "driver=x; pwd =***;Uid=u"},
      {"\tPassWord\t=q", "\tPassWord\t=***"},
      // A braced value may hold ';' and, doubled, '}'; after blanks too, and
      // what follows its brace goes with it.
      {"Driver=x;PWD={a;b}}c};Uid=u", "Driver=x;PWD=***;Uid=u"},
      {"Pwd= {a;b}x;Uid=u", "Pwd=***;Uid=u"},
      {"Driver=x;Password={p;1};PWD=zz9", "Driver=x;Password=***;PWD=***"},
      {"Driver=x;Pwd={never closed;Uid=u", "Driver=x;Pwd=***"},
      // An attribute without '=' ends at its ';'.
      {"Driver=x;junk;Pwd=s3", "Driver=x;junk;Pwd=***"},
      // Other keys, keys that only end in PWD, and a key inside another
      // key's braced value are no passwords; an empty one hides nothing.
      {"Driver=x;Uid=abc123;OldPwd=xyz", "Driver=x;Uid=abc123;OldPwd=xyz"},
      {"ConnSettings={set a; Pwd=x};Uid=u", "ConnSettings={set a; Pwd=x};Uid=u"},
      {"Driver=x;Pwd=", "Driver=x;Pwd="},
  };
  for (const Caso& c : casos) EXPECT_EQ(MascararCadeia(c.cadeia), c.esperado) << c.cadeia;
}

// Messages psqlODBC, libpq, unixODBC and SQLite give, with passwords that
// stand inside their words: nothing in them changes but a quoted connection
// string.
TEST(MascararMensagem, LeavesDriverMessagesWholeButAQuotedConnectionString) {
  constexpr const char* kSenhaErrada =
      "connection to server at \"localhost\" (127.0.0.1), port 5432 failed: FATAL:  password "
      "authentication failed for user \"postgres\"";
  struct Caso {
    const char *cadeia, *mensagem, *esperada;
  };
  const Caso casos[] = {
      {"Driver=psqlodbcw.so;Server=localhost;Uid=postgres;Pwd=e", kSenhaErrada, kSenhaErrada},
      {"Driver=psqlodbcw.so;Server=localhost;Uid=postgres;Pwd=ost", kSenhaErrada, kSenhaErrada},
      {"Driver=/nowhere/driver.so;Pwd=x",
       "[unixODBC][Driver Manager]Can't open lib '/nowhere/driver.so' : file not found",
       "[unixODBC][Driver Manager]Can't open lib '/nowhere/driver.so' : file not found"},
      {"Driver=libsqlite3odbc.so;Database=f.db;Pwd=n", "near \"and\": syntax error (1)",
       "near \"and\": syntax error (1)"},
      {"Driver=x;Pwd=e;Uid=u", "cannot parse 'Driver=x;Pwd=e;Uid=u' here",
       "cannot parse 'Driver=x;Pwd=***;Uid=u' here"},
      {"Pwd=e", "Pwd=e, Pwd=e", "Pwd=***, Pwd=***"},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(MascararMensagem(c.mensagem, c.cadeia), c.esperada) << c.cadeia;
  }
}

TEST(LerSegundos, TakesDigitsAloneAndCapsAboveTheLimit) {
  constexpr unsigned long kAcima = kTempoMaximo + 1;
  struct Caso {
    const char* texto;
    std::optional<unsigned long> segundos;
  };
  const Caso casos[] = {
      {"0", 0},
      {"1", 1},
      {"007", 7},
      {"2147483", 2147483},
      {"2147484", kAcima},
      {"4294968", kAcima},
      {"4294967296", kAcima},
      {"99999999999999999999999999", kAcima},
      {"", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"+1", std::nullopt},
      {"-1", std::nullopt},
      {"1e3", std::nullopt},
      {"0x10", std::nullopt},
      {"1.5", std::nullopt},
      {"\xef\xbc\x91", std::nullopt},  // a fullwidth digit one
  };
  for (const Caso& c : casos) EXPECT_EQ(LerSegundos(c.texto), c.segundos) << c.texto;
}

TEST(CaracteresSemPassagem, NamesEachCharacterTheConnectionCannotCarryOnce) {
  struct Caso {
    std::u16string_view texto;
    bool apenas_ascii;
    const char* esperado;
  };
  const Caso casos[] = {
      {u"select 'abc' \t\r\n", true, ""},
      {u"'ção١😀'", true, "U+00E7 'ç', U+00E3 'ã', U+0661 '١', U+1F600 '😀'"},
      {u"'ção١😀'", false, ""},
      {u"çç١ç١", true, "U+00E7 'ç', U+0661 '١'"},
      // Unpaired surrogates, which UTF-8 cannot carry, and controls by their
      // code point alone.
      {u"a\xD800"
       u"b",
       false, "U+D800"},
      {u"\xDE00\xD83D", false, "U+DE00, U+D83D"},
      {u"a\xD800"
       u"b\u0085",
       true, "U+D800, U+0085"},
      {u"àáâãäåæà", true, "U+00E0 'à', U+00E1 'á', U+00E2 'â', U+00E3 'ã', U+00E4 'ä' and 2 more"},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(CaracteresSemPassagem(c.texto, c.apenas_ascii), c.esperado)
        << detalhe::ParaUtf8(c.texto);
  }
}

TEST(EscreverData, KeepsTheEraAndLeavesTheUnknownAsItIs) {
  struct Caso {
    const char *texto, *esperado;
  };
  const Caso casos[] = {
      {"2024-03-04", "2024-03-04"},
      {"2024-03-04 10:00:00", "2024-03-04 10:00:00"},
      {"2024-03-04 10:00:00.500000", "2024-03-04 10:00:00.5"},
      {"2024-03-04 10:00:00.000", "2024-03-04 10:00:00"},
      {"2024-03-04T10:00", "2024-03-04 10:00:00"},
      {"10000-01-01", "10000-01-01"},
      // PostgreSQL's era, and ISO 8601's years of zero and below (0 is 1 BC).
      {"0044-03-15 BC", "0044-03-15 BC"},
      {"0044-03-15 13:14:15.5 BC", "0044-03-15 13:14:15.5 BC"},
      {"-0043-03-15", "0044-03-15 BC"},
      {"-0043-03-15 13:14:15", "0044-03-15 13:14:15 BC"},
      {"0000-01-01", "0001-01-01 BC"},
      // What is no such date or timestamp stays as the driver wrote it.
      {"1705426.5", "1705426.5"},
      {"0000-00-00", "0000-00-00"},
      {"2024-13-01", "2024-13-01"},
      {"2024-03-04 25:00:00", "2024-03-04 25:00:00"},
      {"2024-03-04 10:00:00+02", "2024-03-04 10:00:00+02"},
      {"0000-01-01 BC", "0000-01-01 BC"},
      {"-0043-03-15 BC", "-0043-03-15 BC"},
      {"2024-3-4", "2024-3-4"},
      {"24-03-04", "24-03-04"},
      {"infinity", "infinity"},
      {"", ""},
  };
  for (const Caso& c : casos) EXPECT_EQ(EscreverData(c.texto), c.esperado) << c.texto;
}

TEST(SomarDecimais, SumsExactlyWhatDatabasesWrite) {
  struct Caso {
    const char *a, *b, *soma;
  };
  const Caso casos[] = {
      {"0", "0", "0"},
      {"1234.50", "0.25", "1234.75"},
      {"560.0000", "100000.00", "100560.0000"},
      {"-12", "5", "-7"},
      {"5", "-12.5", "-7.5"},
      {"-0.10", "0.10", "0.00"},
      {"0.1", "0.2", "0.3"},
      {"99999999999999999999.99", "0.01", "100000000000000000000.00"},
      {"1.5E+3", "1", "1501"},
      {"2e-2", "1", "1.02"},
      {"+7", ".5", "7.5"},
      {"abc", "1", ""},
      {"1.2.3", "1", ""},
      {"", "1", ""},
      {"1e", "1", ""},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(SomarDecimais(c.a, c.b), c.soma) << c.a << " + " << c.b;
  }
}

// Two texts of one value give one form: how --merged tells rows UNION took
// as equal when branches alone give their numbers at other scales.
TEST(DecimalCanonico, GivesOneFormForEveryWritingOfAValue) {
  struct Caso {
    const char *texto, *canonico;
  };
  const Caso casos[] = {
      {"184.00", "184"}, {"184", "184"},      {"+1.84E2", "184"}, {"184.0", "184"}, {"-0.0", "0"},
      {"0.000", "0"},    {"-12.50", "-12.5"}, {"0.05", "0.05"},   {"1000", "1000"}, {"1e3", "1000"},
      {"2e-2", "0.02"},  {".5", "0.5"},       {"abc", ""},        {"", ""},         {"1.2.3", ""},
  };
  for (const Caso& c : casos) EXPECT_EQ(DecimalCanonico(c.texto), c.canonico) << c.texto;
}

}  // namespace
}  // namespace qvconsulta::ferramenta
