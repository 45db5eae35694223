// What qvconsulta run does with the texts it is given: passwords kept out of
// what it prints, decimal totals summed exactly.
#include "Valores.h"

#include <gtest/gtest.h>

#include <string>

namespace qvconsulta::ferramenta {
namespace {

TEST(MascararSenhas, HidesEveryPasswordOfTheConnectionString) {
  struct Caso {
    const char* cadeia;
    const char* texto;
    const char* esperado;
  };
  const Caso casos[] = {
      {"Driver=x;Uid=u;Pwd=abc123", "login abc123 failed", "login *** failed"},
      {"Driver=x;PASSWORD=abc123;Server=h", "abc123 and abc123", "*** and ***"},
      {"driver=x;pwd = abc123 ;", "[abc123]", "[***]"},
      // A braced value may hold ';' and, doubled, '}'.
      {"Driver=x;PWD={a;b}}c};Uid=u", "says a;b}c here", "says *** here"},
      {"Driver=x;Password={p;1};PWD=zz9", "p;1 zz9", "*** ***"},
      // Other keys, and keys that only end in PWD, are not passwords.
      {"Driver=x;Uid=abc123;OldPwd=xyz", "abc123 xyz", "abc123 xyz"},
      {"Driver=x;Pwd=", "Pwd=", "Pwd="},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(MascararSenhas(c.texto, c.cadeia), c.esperado) << c.cadeia;
  }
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

}  // namespace
}  // namespace qvconsulta::ferramenta
