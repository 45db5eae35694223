// The annotated query of --pretty --annotate, and when it is coloured.
#include "Anotacao.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "qvconsulta/Formatacao.h"
#include "qvconsulta/interno/Codificacao.h"
#include "qvconsulta/uConsulta.h"

namespace qvconsulta::ferramenta {
namespace {

// Checks the annotated query text, the decision to colour it and the escaping of characters that
// are unsafe to print. The larger test composes a query with its provenance, annotates it plain
// and coloured, then undoes the annotation with small text strippers and compares the remainder
// with the plain layout. It therefore tests both that the marks are there and that adding them
// changed nothing else. Comparisons of UTF-16 text mostly go through UTF-8, so that a failure
// prints readably.
std::string U8(std::u16string_view s) { return detalhe::ParaUtf8(s); }

TEST(Colorir, TakesGnusWordsAndHonoursNoColorOnlyForAuto) {
  struct Palavra {
    const char* palavra;
    std::optional<QuandoColorir> quando;
  };
  // The first element names its type because a braced list of bare pairs gives the range-for
  // nothing to deduce from; the later pairs take that type. Matching is case-sensitive, so
  // "Always" yields no value, as the empty word does.
  for (const Palavra& p : {Palavra{"always", QuandoColorir::Sempre},
                           {"yes", QuandoColorir::Sempre},
                           {"force", QuandoColorir::Sempre},
                           {"never", QuandoColorir::Nunca},
                           {"no", QuandoColorir::Nunca},
                           {"none", QuandoColorir::Nunca},
                           {"auto", QuandoColorir::Auto},
                           {"tty", QuandoColorir::Auto},
                           {"if-tty", QuandoColorir::Auto},
                           {"", std::nullopt},
                           {"Always", std::nullopt},
                           {"sometimes", std::nullopt}}) {
    EXPECT_EQ(LerQuandoColorir(p.palavra), p.quando) << p.palavra;
  }
  struct Caso {
    QuandoColorir quando;
    bool terminal;
    // Null stands for a variable that is not set, which differs from one set to the empty text.
    // Under Auto on a terminal both keep the colour, and only a non-empty value such as "1" turns
    // it off.
    const char* no_color;
    bool cor;
  };
  const Caso casos[] = {
      {QuandoColorir::Auto, true, nullptr, true},   {QuandoColorir::Auto, true, "", true},
      {QuandoColorir::Auto, true, "1", false},      {QuandoColorir::Auto, false, nullptr, false},
      {QuandoColorir::Sempre, false, "1", true},    {QuandoColorir::Sempre, true, nullptr, true},
      {QuandoColorir::Nunca, true, nullptr, false}, {QuandoColorir::Nunca, true, "", false},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(Colorir(c.quando, c.terminal, c.no_color), c.cor)
        << static_cast<int>(c.quando) << " " << c.terminal << " "
        << (c.no_color ? c.no_color : "(unset)");
  }
}

TEST(Visivel, WritesControlCharactersAndUnpairedSurrogatesAsEscapes) {
  struct Caso {
    std::u16string_view texto, visivel;
  };
  // Tab and newline survive while a carriage return does not. U+009F is still escaped and U+00A0,
  // just past the C1 controls, is kept. A surrogate is escaped only when its partner is missing.
  // The last row gives its length, 5, because a view built from the pointer alone would end at the
  // NUL.
  const Caso casos[] = {
      {u"a\x1b[31mb", u"a\\u001b[31mb"},
      {u"tab\there\nline", u"tab\there\nline"},
      {u"cr\r\nlf", u"cr\\u000d\nlf"},
      {u"\u007f\u0085\u009f\u00a0", u"\\u007f\\u0085\\u009f\u00a0"},
      {u"\U0001F600 \xD83D", u"\U0001F600 \\ud83d"},
      {u"\xDE00x\xD800\xDC00", u"\\ude00x\xD800\xDC00"},
      {std::u16string_view(u"nul\0!", 5), u"nul\\u0000!"},
  };
  for (const Caso& c : casos) EXPECT_EQ(U8(Visivel(c.texto)), U8(c.visivel)) << U8(c.visivel);
}

// The annotation taken out again: the marks, the heads, the colours.
std::u16string SemAnotacao(std::u16string s) {
  std::u16string r;
  // True at the start of a line, the only place where "-- " counts as a head.
  bool linha = true;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (linha && s.compare(i, 3, u"-- ") == 0) {
      // Lands on the newline that ends the head, and the loop's increment then drops it too. The
      // flag stays true, so heads on consecutive lines all go. A head must end in a newline for
      // this to work.
      i = s.find(u'\n', i);
      continue;
    }
    linha = s[i] == u'\n';
    if (s[i] == u'\u00AB') {
      // Stops on the blank after the colon, so the increment reaches the value's first character:
      // a marked "EmpresaPadrao: 5" leaves "5".
      i = s.find(u": ", i) + 1;
    } else if (s[i] != u'\u00BB') {
      r += s[i];
    }
  }
  return r;
}

// Drops everything from an escape character through the next 'm', which fits colour sequences such
// as "\x1b[1;36m" but not other terminal sequences.
std::u16string SemCores(std::u16string_view s) {
  std::u16string r;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == u'\x1b') {
      i = s.find(u'm', i);
    } else {
      r += s[i];
    }
  }
  return r;
}

// Counts occurrences that don't overlap, resuming after each match. The part must not be empty, or
// the position would never advance.
std::size_t Contar(std::u16string_view s, std::u16string_view parte) {
  std::size_t n = 0;
  for (std::size_t p = 0; (p = s.find(parte, p)) != std::u16string_view::npos; p += parte.size()) {
    ++n;
  }
  return n;
}

TEST(Anotar, HeadsEachBranchAndMarksEachFieldsValues) {
  TConsultaGeralPar par{.EmpresaPadrao = 5,
                        .RevendaPadrao = 7,
                        .VendaDireta = true,
                        .OutrosServicos = true,
                        .EmpresaRevenda = u"1.2",
                        .DeducoesVeiculos = u"sum(0)",
                        .Transacao_DescLivre = u"51,  52",
                        .Periodo = u"'a'\x1b and 'b'"};
  // Both passes are needed: the flag adds or removes a branch, which changes the total in the
  // heads and whether the line for the absent branch appears.
  for (const bool nf_honda : {false, true}) {
    par.nf_honda = nf_honda;
    SCOPED_TRACE(nf_honda);
    const ConsultaRastreada c = ComporComProveniencia(par);
    const std::u16string a = Anotar(c, false);
    const std::vector<Ramo> ramos = RamosDaConsulta(par);
    // Taken out again, the annotation leaves the layout, but for the control
    // character shown as an escape.
    std::u16string esperado = FormatarConsulta(c.sql) + u"\n";
    // Searching from the start each time still ends, because the replacement spells the escape
    // with a backslash and holds no raw control character.
    for (std::size_t p; (p = esperado.find(u'\x1b')) != std::u16string::npos;) {
      esperado.replace(p, 1, u"\\u001b");
    }
    EXPECT_EQ(U8(SemAnotacao(a)), U8(esperado));
    EXPECT_EQ(a.find(u'\x1b'), std::u16string::npos);
    // One head a branch, in order, and a line for each branch left out.
    std::size_t antes = 0;
    for (std::size_t k = 0; k < ramos.size(); ++k) {
      const std::u16string cabeca = u"\n-- " + std::u16string(NomeRamo(ramos[k])) + u": branch " +
                                    detalhe::Decimal(k + 1) + u" of " +
                                    detalhe::Decimal(ramos.size()) + u", ";
      // The newline put in front lets a head on the very first line match, since the searched text
      // begins with one.
      const std::size_t p = (u"\n" + a).find(cabeca);
      ASSERT_NE(p, std::u16string::npos) << U8(cabeca);
      EXPECT_GE(p, antes);
      antes = p;
    }
    for (const DescritorRamo& r : kRamos) {
      const bool fora = std::find(ramos.begin(), ramos.end(), r.ramo) == ramos.end();
      EXPECT_EQ(Contar(a, u"\n-- " + std::u16string(r.rotina) + u": not in the query"),
                fora ? 1u : 0u)
          << U8(r.rotina);
    }
    // A mark for each span of a field.
    std::map<std::u16string_view, std::size_t> trechos;
    for (const Proveniencia& p : c.proveniencias) {
      if (!p.campo.empty()) ++trechos[p.campo];
    }
    // The opening mark and the colon pin the whole name, so counting Periodo can't pick up a mark
    // for Periodo2.
    for (const auto& [campo, n] : trechos) {
      EXPECT_EQ(Contar(a, u"\u00AB" + std::u16string(campo) + u": "), n) << U8(campo);
    }
    const std::string texto = U8(a);
    EXPECT_NE(texto.find("-- MontarRamoVendaDireta: branch 3 of " + std::to_string(ramos.size()) +
                         ", ORIGEM 'V', direct vehicle sales, in the query as VendaDireta is "
                         "true; reads EmpresaPadrao, RevendaPadrao, Periodo\n"),
              std::string::npos);
    EXPECT_NE(texto.find("where VEI.EMPRESA = \u00ABEmpresaPadrao: 5\u00BB\n"), std::string::npos);
    EXPECT_NE(texto.find("and VEI.REVENDA_ORIGEM = \u00ABRevendaPadrao: 7\u00BB\n"),
              std::string::npos);
    EXPECT_NE(texto.find("between \u00ABPeriodo: 'a'\\u001b and 'b'\u00BB"), std::string::npos);
    // The layout's blanks, not the value's: only blanks differ.
    EXPECT_NE(texto.find("in (\u00ABTransacao_DescLivre: 51, 52\u00BB)"), std::string::npos);
    EXPECT_NE(texto.find("-- MontarRamoPecas: branch 1 of " + std::to_string(ramos.size()) +
                         ", ORIGEM 'P', parts invoices, always in the query; reads Periodo, "
                         "EmpresaRevenda\n"),
              std::string::npos);
    // The comparison with npos gives a bool, which must equal the negated flag: the line is
    // present when nf_honda is false and absent when it is true.
    EXPECT_EQ(texto.find("-- MontarRamoRevisaoHonda: not in the query, as nf_honda is false "
                         "(Honda review invoices, ORIGEM 'S')\n") != std::string::npos,
              !nf_honda);

    // In colour, the same text with escape sequences around the marks and heads.
    const std::u16string colorido = Anotar(c, true);
    EXPECT_EQ(U8(SemCores(colorido)), texto);
    // The total is the same in both passes, as a branch has either a head or a line saying it is
    // left out, and both start with this colour.
    EXPECT_EQ(Contar(colorido, u"\x1b[1;36m-- "), std::size(kRamos));
  }
}

}  // namespace
}  // namespace qvconsulta::ferramenta
