#include "qvconsulta/ZebUtils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/Texto.h"

namespace qvconsulta {
namespace {

using teste::U8;

struct DivisaoCase {
  std::u16string_view lista;
  std::vector<std::u16string> itens;
};

TEST(DividirListaChaves, CutsItemsLikeTheStringList) {
  using namespace std::string_view_literals;
  const DivisaoCase casos[] = {
      {u"1.2,3.4", {u"1.2", u"3.4"}},
      {u"1.2, 3.4", {u"1.2", u"3.4"}},
      {u"1.2 3.4", {u"1.2", u"3.4"}},
      {u"1 .2", {u"1", u".2"}},
      {u"1.2,,3.4", {u"1.2", u"", u"3.4"}},
      {u"1.2,", {u"1.2", u""}},
      {u"1.2, ", {u"1.2"}},
      {u",1.2", {u"", u"1.2"}},
      {u"1.2,1.2", {u"1.2", u"1.2"}},
      {u" \t\r\n1.2\x01"
       u"3.4\x1f",
       {u"1.2", u"3.4"}},
      {u"", {}},
      {u" \t ", {}},
      // Code 0 ends the text.
      {u"1.2\0,3.4"sv, {u"1.2"}},
      {u"\0"
       u"1.2"sv,
       {}},
      // Quoting.
      {u"\"a b,c\"", {u"a b,c"}},
      {u"\"a\"\"b\",c", {u"a\"b", u"c"}},
      {u"\"\"", {u""}},
      {u"\"\"\"\"", {u"\""}},
      {u"\"ab\"cd", {u"ab", u"cd"}},
      {u"\"ab\" ,cd", {u"ab", u"cd"}},
      {u"\"abc, d", {u"abc, d"}},
      {u"\"a\"\"", {u"a\""}},
      {u"1,\"", {u"1", u""}},
      {u"a\"b,c", {u"a\"b", u"c"}},
      // Only a quoted item reads a doubled quote as one.
      {u"x\"\"y,\"a\"\"b\"", {u"x\"\"y", u"a\"b"}},
      {u"'A'.2,'B C'", {u"'A'.2", u"'B", u"C'"}},
      // A surrogate pair is one character; unpaired ones stand alone.
      {u"\U0001F600,1", {u"\U0001F600", u"1"}},
      {u"\xD800,\xDC00 x", {u"\xD800", u"\xDC00", u"x"}},
      // Combining marks go with the character before them: kept inside an
      // item, dropped behind a comma or a skipped blank.
      {u"a\u0301,b\u0301\u0302", {u"a\u0301", u"b\u0301\u0302"}},
      {u"1, \u0301 2", {u"1", u"2"}},
      {u"1,\u0301", {u"1", u""}},
      {u",\u0301b", {u"", u"b"}},
      {u"x\U0001D167,y", {u"x\U0001D167", u"y"}},
      {u"1 \U0001D167,2", {u"1", u"2"}},
      {u"\xD800\u0301,1", {u"\xD800\u0301", u"1"}},
      {u"\u0301a", {u"\u0301a"}},
      // A closing quote is no character for a mark to go with: the mark
      // after it is an item of its own; inside the quotes it stays in the item.
      {u"\"1.2\"\u0301,3.4", {u"1.2", u"\u0301", u"3.4"}},
      {u"\"\u03011.2\"", {u"\u03011.2"}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE("list: " + U8(c.lista));
    EXPECT_EQ(DividirListaChaves(c.lista), c.itens);
  }
}

struct FiltroCase {
  std::u16string_view lista, esperado;
};

TEST(MontarFiltroChaves, SplitsDottedKeysOverTwoColumns) {
  const FiltroCase casos[] = {
      {u"1.2,3.4",
       u"((FMC.EMPRESA = 1 and FMC.REVENDA = 2 ) or ( FMC.EMPRESA = 3 and FMC.REVENDA = 4))"},
      {u"1.2", u"((FMC.EMPRESA = 1 and FMC.REVENDA = 2))"},
      {u"1.2,",
       u"((FMC.EMPRESA = 1 and FMC.REVENDA = 2 ) or ( FMC.EMPRESA =  and FMC.REVENDA = ))"},
      {u"1.2, ", u"((FMC.EMPRESA = 1 and FMC.REVENDA = 2))"},
      {u"1 .2",
       u"((FMC.EMPRESA = 1 and FMC.REVENDA = 1 ) or ( FMC.EMPRESA =  and FMC.REVENDA = 2))"},
      {u"1.2.3", u"((FMC.EMPRESA = 1 and FMC.REVENDA = 2))"},
      {u"1..3", u"((FMC.EMPRESA = 1 and FMC.REVENDA = ))"},
      {u"7", u"((FMC.EMPRESA = 7 and FMC.REVENDA = 7))"},
      {u"1.2,,3.4",
       u"((FMC.EMPRESA = 1 and FMC.REVENDA = 2 ) or ( FMC.EMPRESA =  and FMC.REVENDA =  ) or ( FMC.EMPRESA = 3 and FMC.REVENDA = 4))"},
      {u"'A'.'B'", u"((FMC.EMPRESA = 'A' and FMC.REVENDA = 'B'))"},
      {u"\"'x y'.\"\"2\"", u"((FMC.EMPRESA = 'x y' and FMC.REVENDA = \"2))"},
      {u"1.2,1.2",
       u"((FMC.EMPRESA = 1 and FMC.REVENDA = 2 ) or ( FMC.EMPRESA = 1 and FMC.REVENDA = 2))"},
      // No items at all: a condition that is false, not the invalid "(()".
      {u" \r\n", u"((1 = 0))"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE("list: " + U8(c.lista));
    EXPECT_EQ(U8(MontarFiltroChaves({u"FMC.EMPRESA", u"FMC.REVENDA"}, c.lista)), U8(c.esperado));
  }
}

TEST(MontarFiltroChaves, RepeatsTheLastPartOverThreeColumns) {
  const FiltroCase casos[] = {
      {u"1.2", u"((FV.EMPRESA = 1 and FV.REVENDA = 2 and FV.TIME_VENDA = 2))"},
      {u"7", u"((FV.EMPRESA = 7 and FV.REVENDA = 7 and FV.TIME_VENDA = 7))"},
      {u"1.2.3.4", u"((FV.EMPRESA = 1 and FV.REVENDA = 2 and FV.TIME_VENDA = 3))"},
      {u".", u"((FV.EMPRESA =  and FV.REVENDA =  and FV.TIME_VENDA = ))"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE("list: " + U8(c.lista));
    EXPECT_EQ(U8(MontarFiltroChaves({u"FV.EMPRESA", u"FV.REVENDA", u"FV.TIME_VENDA"}, c.lista)),
              U8(c.esperado));
  }
}

TEST(MontarFiltroChaves, OneColumnTakesTheFirstPart) {
  EXPECT_EQ(U8(MontarFiltroChaves({u"X"}, u"1.2 3")), "((X = 1 ) or ( X = 3))");
}

// A list too long to keep its items is read again for each filter, a list
// of plain code units by its commas and blanks alone, and counted by its
// sums: the condition is still that of its items as the list reader finds
// them, over one to three columns and more.
TEST(MontarFiltroChaves, ALongListGivesTheConditionOfItsItems) {
  const std::vector<std::u16string_view> colunas = {u"A.X", u"B", u"C.Z", u"D"};
  const std::u16string_view itens[] = {u"123.45", u"1.2.3",   u"7",       u"1..3",
                                       u".",      u"'A'.'B'", u"9.99.9.9"};
  const std::u16string_view separadores[] = {u",", u", ", u" ", u" ,\t", u",,", u"\x01"};
  const std::u16string_view pontas[] = {u"", u" ", u",", u", "};
  // Not plain: read by the list reader throughout.
  const std::u16string_view estranhos[] = {u"", u"\"1.\"\"2\"", u"9\u0301.1", u"\xD800.1"};
  for (std::u16string_view estranho : estranhos) {
    for (std::u16string_view separador : separadores) {
      for (std::u16string_view ponta : pontas) {
        std::u16string lista(ponta);
        for (std::size_t i = 0; i < 100; ++i) {
          if (i != 0) lista += separador;
          lista += i == 50 && !estranho.empty() ? estranho : itens[i % std::size(itens)];
        }
        lista += ponta;
        for (std::size_t n = 1; n <= colunas.size(); ++n) {
          SCOPED_TRACE(U8(lista) + ", " + std::to_string(n) + " columns");
          std::u16string esperado = u"((";
          const std::vector<std::u16string> partes = DividirListaChaves(lista);
          for (std::size_t i = 0; i < partes.size(); ++i) {
            if (i != 0) esperado += u" ) or ( ";
            std::u16string_view resto = partes[i];
            for (std::size_t k = 0; k < n; ++k) {
              if (k != 0) esperado += u" and ";
              const std::size_t ponto = resto.find(u'.');
              esperado.append(colunas[k]).append(u" = ").append(resto.substr(0, ponto));
              if (ponto != std::u16string_view::npos) resto.remove_prefix(ponto + 1);
            }
          }
          esperado += u"))";
          const std::u16string filtro =
              n == 1   ? MontarFiltroChaves({colunas[0]}, lista)
              : n == 2 ? MontarFiltroChaves({colunas[0], colunas[1]}, lista)
              : n == 3
                  ? MontarFiltroChaves({colunas[0], colunas[1], colunas[2]}, lista)
                  : MontarFiltroChaves({colunas[0], colunas[1], colunas[2], colunas[3]}, lista);
          ASSERT_EQ(U8(filtro), U8(esperado));
        }
      }
    }
  }
}

}  // namespace
}  // namespace qvconsulta
