#include "qvconsulta/Formatacao.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "qvconsulta/uConsulta.h"
#include "support/Golden.h"
#include "support/Texto.h"

namespace qvconsulta {
namespace {

using teste::U16;
using teste::U8;

bool Branco(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

// The text's tokens with every blank between them removed, read on their own
// terms: quoted texts and comments whole, parentheses and commas alone, and
// every other run of non-blank characters as one token, so that a blank put
// anywhere but next to a parenthesis, a comma, a quote or a comment shows.
std::vector<std::u16string> Tokens(std::u16string_view s) {
  std::vector<std::u16string> tokens;
  std::size_t i = 0;
  while (i < s.size()) {
    if (Branco(s[i])) {
      ++i;
      continue;
    }
    std::size_t fim = i + 1;
    if (s[i] == u'\'' || s[i] == u'"') {
      for (; fim < s.size(); ++fim) {
        if (s[fim] != s[i]) continue;
        if (fim + 1 < s.size() && s[fim + 1] == s[i]) {
          ++fim;
        } else {
          ++fim;
          break;
        }
      }
    } else if (s.substr(i, 2) == u"--") {
      fim = std::min(s.find(u'\n', i), s.size());
    } else if (s.substr(i, 2) == u"/*") {
      fim = std::min(s.find(u"*/", i) + 2, s.size());
    } else if (s[i] != u'(' && s[i] != u')' && s[i] != u',') {
      while (fim < s.size() && !Branco(s[fim]) && s[fim] != u'(' && s[fim] != u')' &&
             s[fim] != u',' && s[fim] != u'\'' && s[fim] != u'"') {
        ++fim;
      }
    }
    tokens.emplace_back(s.substr(i, fim - i));
    i = fim;
  }
  return tokens;
}

std::vector<std::u16string> Linhas(std::u16string_view s) {
  std::vector<std::u16string> linhas;
  for (std::size_t i = 0;;) {
    const std::size_t f = s.find(u'\n', i);
    linhas.emplace_back(s.substr(i, f == std::u16string_view::npos ? f : f - i));
    if (f == std::u16string_view::npos) return linhas;
    i = f + 1;
  }
}

std::size_t Contar(std::u16string_view s, std::u16string_view parte) {
  std::size_t n = 0;
  for (std::size_t p = 0; (p = s.find(parte, p)) != std::u16string_view::npos; p += parte.size())
    ++n;
  return n;
}

TEST(FormatarConsulta, KeepsEveryTokenOfEveryGoldenQuery) {
  for (const teste::CasoGolden& caso : teste::CasosGolden(QVCONSULTA_GOLDEN_DIR)) {
    SCOPED_TRACE(caso.nome);
    const std::u16string sql = U16(caso.sql);
    const std::u16string f = FormatarConsulta(sql);
    EXPECT_TRUE(Tokens(f) == Tokens(sql));
    EXPECT_EQ(FormatarConsulta(f), f);
    const std::vector<std::u16string> linhas = Linhas(f);
    std::size_t unioes = 0, selects = 0, froms = 0;
    for (const std::u16string& l : linhas) {
      ASSERT_FALSE(l.empty());
      EXPECT_FALSE(Branco(l.back())) << U8(l);
      unioes += l == u"union";
      selects += l.starts_with(u"select ") || l.starts_with(u"Select ");
      froms += l.starts_with(u"from ");
    }
    // Each branch's clauses start at the left margin, between union lines.
    EXPECT_EQ(unioes, Contar(sql, u" union "));
    EXPECT_EQ(selects, unioes + 1);
    EXPECT_EQ(froms, unioes + 1);
    EXPECT_GT(linhas.size(), 10 * selects);
  }
}

TEST(FormatarConsulta, LaysOutOneClausePerLine) {
  const std::u16string_view sql =
      u" select a,  b, max((select x from T2 where y = 1 and z = 2)) m from  T1 t1  left join T3 "
      u"on t3.k = t1.k and t3.j = 1 ,T4 where t1.a between 1 and 2   and (t1.b = 1 or t1.c = 2) "
      u"or t1.d = case when a = 1 and b = 2 then 1 else 0 end group by a, b union  select 1, 2 "
      u"from T5 ";
  const std::u16string_view esperado =
      u"select a,\n"
      u"       b,\n"
      u"       max((select x\n"
      u"            from T2\n"
      u"            where y = 1\n"
      u"              and z = 2)) m\n"
      u"from T1 t1\n"
      u"     left join T3\n"
      u"       on t3.k = t1.k\n"
      u"       and t3.j = 1 ,\n"
      u"     T4\n"
      u"where t1.a between 1 and 2\n"
      u"  and (t1.b = 1 or t1.c = 2)\n"
      u"  or t1.d = case when a = 1 and b = 2 then 1 else 0 end\n"
      u"group by a, b\n"
      u"union\n"
      u"select 1,\n"
      u"       2\n"
      u"from T5";
  EXPECT_EQ(U8(FormatarConsulta(sql)), U8(esperado));
}

TEST(FormatarConsulta, LeavesQuotedTextAndCommentsAsTheyAre) {
  struct Caso {
    std::u16string_view sql, esperado;
  };
  const Caso casos[] = {
      {u"select 'a  ,  from  b' from t", u"select 'a  ,  from  b'\nfrom t"},
      {u"select 'it''s   where' from t", u"select 'it''s   where'\nfrom t"},
      {u"select \"my  col\" ,x from t", u"select \"my  col\" ,\n       x\nfrom t"},
      {u"select `a  b`, [c  d] from t", u"select `a  b`,\n       [c  d]\nfrom t"},
      {u"select $$ a  from  b $$, $f$ x $ y $f$ from t",
       u"select $$ a  from  b $$,\n       $f$ x $ y $f$\nfrom t"},
      // Dollar quotes open where PostgreSQL opens them: tags of any letters,
      // and a '$' that no name goes on with; "a$b" is a name, "$1" a parameter.
      {u"select $\u00e9$ a  b $\u00e9$ from t", u"select $\u00e9$ a  b $\u00e9$\nfrom t"},
      {u"select 1$$ a  b$$ from t", u"select 1$$ a  b$$\nfrom t"},
      {u"select @$$ a  b$$, #$x$  $x$ from t", u"select @$$ a  b$$,\n       #$x$  $x$\nfrom t"},
      {u"select a$$b  ,c$$ from t", u"select a$$b ,\n       c$$\nfrom t"},
      {u"select $1  ,$2 from t", u"select $1 ,\n       $2\nfrom t"},
      {u"select a /* from   x */ from t", u"select a /* from   x */\nfrom t"},
      // A -- comment runs to the line break, which stays.
      {u"select a -- where  and\n   from t where b = 1",
       u"select a -- where  and\nfrom t\nwhere b = 1"},
      {u"select a -- x  \r\n , b from t", u"select a -- x  \r\n,\n       b\nfrom t"},
      {u"select a --x", u"select a --x"},
      // A break between two quoted texts keeps them apart as it found them.
      {u"select 'a'\n   'b' from t", u"select 'a'\n'b'\nfrom t"},
      {u"select 'abc   from t", u"select 'abc   from t"},
      {u"SELECT a FROM t WHERE x = 1 AND y = 2", u"SELECT a\nFROM t\nWHERE x = 1\n  AND y = 2"},
      // A keyword glued to another character is no keyword to break before.
      {u"select a from t where x = :and", u"select a\nfrom t\nwhere x = :and"},
      {u"select a from t where x='S'and y=1", u"select a\nfrom t\nwhere x='S'\n  and y=1"},
      {u"  \t\n ", u""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(U8(c.sql));
    const std::u16string f = FormatarConsulta(c.sql);
    EXPECT_EQ(U8(f), U8(c.esperado));
    EXPECT_EQ(FormatarConsulta(f), f);
  }
}

TEST(FormatarConsulta, CapsTheIndentationOfDeeplyNestedSubqueries) {
  // Every level puts its clauses further right: uncapped, n levels would make
  // some n * n blanks.
  for (const std::size_t niveis : {50, 4000}) {
    SCOPED_TRACE(niveis);
    std::u16string sql;
    for (std::size_t i = 0; i < niveis; ++i) sql += u"select a from (";
    sql += u"select 1";
    for (std::size_t i = 0; i < niveis; ++i) sql += u") t where b = 1 and c = 2";
    const std::u16string f = FormatarConsulta(sql);
    const std::vector<std::u16string> tokens = Tokens(sql);
    EXPECT_TRUE(Tokens(f) == tokens);
    std::size_t recuo_maior = 0;
    for (const std::u16string& l : Linhas(f)) {
      recuo_maior = std::max(recuo_maior, l.find_first_not_of(u' '));
    }
    EXPECT_EQ(recuo_maior, kRecuoMaximo);
    // At most a line break and kRecuoMaximo blanks before each token.
    EXPECT_LE(f.size(), sql.size() + tokens.size() * (1 + kRecuoMaximo));
  }
}

// A text whose parts are marked «like this», and the marks taken out.
struct Marcado {
  std::u16string texto;
  std::vector<Intervalo> partes;
};
Marcado Desmarcar(std::u16string_view s) {
  Marcado m;
  for (char16_t c : s) {
    if (c == u'\u00AB') {
      m.partes.push_back({m.texto.size(), m.texto.size()});
    } else if (c == u'\u00BB') {
      m.partes.back().fim = m.texto.size();
    } else {
      m.texto += c;
    }
  }
  return m;
}

std::u16string SemBrancos(std::u16string_view s) {
  std::u16string r;
  for (char16_t c : s) {
    if (!Branco(c) && c != u'\f' && c != u'\v') r += c;
  }
  return r;
}

TEST(IntervalosNaFormatacao, PlacesEachPartOnItsOwnCodeUnitsInTheLayout) {
  struct Caso {
    std::u16string_view sql, esperado;  // parts marked «...» in both
  };
  const Caso casos[] = {
      {u"«select a,»  «b» from«  T »where x = «1»",
       u"«select a,»\n       «b»\nfrom «T»\nwhere x = «1»"},
      // A part of blanks only, or of nothing, stays right after what stands before it.
      {u"select a from t where x between «» and «  »2«»",
       u"select a\nfrom t\nwhere x between«» and«» 2«»"},
      {u"«  »select 1", u"«»select 1"},
      // Blanks inside quotes are the part's own; a line break of the text may fall inside a part.
      {u"select «'a  b' ,  c» from t", u"select «'a  b' ,\n       c»\nfrom t"},
      {u"select a from t where «x = 1\n and   y = 2» and z = 3",
       u"select a\nfrom t\nwhere «x = 1\n  and y = 2»\n  and z = 3"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(U8(c.sql));
    const Marcado sql = Desmarcar(c.sql), esperado = Desmarcar(c.esperado);
    const std::u16string f = FormatarConsulta(sql.texto);
    ASSERT_EQ(U8(f), U8(esperado.texto));
    EXPECT_TRUE(IntervalosNaFormatacao(sql.texto, f, sql.partes) == esperado.partes);
  }
  EXPECT_THROW(IntervalosNaFormatacao(u"select a", u"select b", std::vector<Intervalo>{{7, 8}}),
               std::invalid_argument);
  EXPECT_THROW(IntervalosNaFormatacao(u"select a", u"select", std::vector<Intervalo>{{7, 8}}),
               std::invalid_argument);
}

TEST(IntervalosNaFormatacao, MapsTheProvenanceOfEveryGoldenQuery) {
  for (const teste::CasoGolden& caso : teste::CasosGolden(QVCONSULTA_GOLDEN_DIR)) {
    SCOPED_TRACE(caso.nome);
    const ConsultaRastreada c = ConsultaComProveniencia(U16(caso.json));
    const std::u16string f = FormatarConsulta(c.sql);
    std::vector<Intervalo> partes;
    for (const Proveniencia& p : c.proveniencias) partes.push_back({p.inicio, p.fim});
    const std::vector<Intervalo> r = IntervalosNaFormatacao(c.sql, f, partes);
    ASSERT_EQ(r.size(), partes.size());
    std::size_t fim = 0;
    for (std::size_t k = 0; k < r.size(); ++k) {
      SCOPED_TRACE(k);
      const std::u16string_view antes(f.data() + fim, r[k].inicio - fim);
      const std::u16string_view dentro(f.data() + r[k].inicio, r[k].fim - r[k].inicio);
      // Only blanks stand between two parts, none at a part's ends, and a
      // part holds the non-blank code units of its span.
      EXPECT_EQ(SemBrancos(antes), u"");
      EXPECT_TRUE(dentro.empty() || (!Branco(dentro.front()) && !Branco(dentro.back())));
      EXPECT_EQ(U8(SemBrancos(dentro)), U8(SemBrancos(std::u16string_view(c.sql).substr(
                                            partes[k].inicio, partes[k].fim - partes[k].inicio))));
      fim = r[k].fim;
    }
    EXPECT_EQ(fim, f.size());
  }
}

}  // namespace
}  // namespace qvconsulta
