// The diagnosis' checks of a mapped record that know SQL and the databases:
// what in its values makes the composed SQL fail, or do other than the text
// suggests. What has no effect is read off the composition
// (EfeitosDiagnostico.cpp).
#include <algorithm>
#include <cstdint>
#include <utility>

#include "Diagnostico_interno.h"
#include "ZebUtils_interno.h"
#include "qvconsulta/ZebUtils.h"
#include "qvconsulta/interno/Codificacao.h"

namespace qvconsulta::detalhe {
namespace {

// Walks a parameter record once and appends findings to the caller's vector, in the order the
// checks run. The key lists share one check: it splits the list, hands each key's values to a
// literal test, gathers offenders by kind in small tallies, and turns each non-empty tally into
// one message. The single-valued fields are tested directly. Nothing is built or sent to a
// database here; the messages describe what the composed query would do.
constexpr std::size_t kMaisCitados = 3;  // offending keys a message lists by name

// A whole number, or a text in single quotes with every inner quote doubled:
// values that stay one SQL literal whatever surrounds them.
bool EhLiteral(std::u16string_view v) {
  // The sign is stripped from a copy of the view, so the quote test below still sees the whole
  // value. A lone "-" leaves no digits and fails both tests, as does an empty value.
  std::u16string_view digitos = v;
  if (!digitos.empty() && (digitos[0] == u'-' || digitos[0] == u'+')) digitos.remove_prefix(1);
  if (!digitos.empty() && std::all_of(digitos.begin(), digitos.end(),
                                      [](char16_t c) { return c >= u'0' && c <= u'9'; })) {
    return true;
  }
  // The length test comes first because front() and back() need a non-empty view, and because a
  // single quote on its own would otherwise count as both the opening and the closing one.
  if (v.size() < 2 || v.front() != u'\'' || v.back() != u'\'') return false;
  for (std::size_t j = 1; j + 1 < v.size(); ++j) {
    if (v[j] != u'\'') continue;
    // The second quote of a pair must lie before the closing one, hence j + 2. In 'a''b' the quote
    // at 2 pairs with the one at 3 and the scan goes on; in 'a'' the quote at 2 could pair only
    // with the closing quote at 3, so the value is refused.
    if (j + 2 < v.size() && v[j + 1] == u'\'') {
      ++j;
    } else {
      return false;
    }
  }
  return true;
}

// How many keys draw one kind of finding, and the labels of the first few:
// a label is made only for those, so that a long list costs no quoting.
struct Achados {
  std::u16string citados;
  std::size_t total = 0;
  template <class Rotulo>
  void Mais(Rotulo&& rotulo) {
    // The count rises even when no label is made, so Enumerar can tell how many were left out:
    // five offenders give three labels, then "and 2 more".
    if (total++ >= kMaisCitados) return;
    if (!citados.empty()) citados += u", ";
    citados += rotulo();
  }
  std::u16string Enumerar() const {
    return total > kMaisCitados ? citados + u" and " + Decimal(total - kMaisCitados) + u" more"
                                : citados;
  }
};

class Verificador {
 public:
  Verificador(const TConsultaGeralPar& par, std::vector<Aviso>& avisos)
      : par_(par), avisos_(avisos) {}

  void Anotar(Gravidade g, CodigoAviso c, std::u16string_view campo, std::u16string mensagem) {
    avisos_.push_back({g, c, campo, std::move(mensagem)});
  }
  void Avisar(CodigoAviso c, std::u16string_view campo, std::u16string mensagem) {
    Anotar(Gravidade::Aviso, c, campo, std::move(mensagem));
  }

  void Tudo() {
    const TConsultaGeralPar& p = par_;
    Lista(u"EmpresaRevenda", p.EmpresaRevenda, {u"company", u"branch"},
          u"the company/branch filter becomes ((1 = 0)), which selects no row");
    const bool db2 = UsaFormaDB2(p);
    // QuaseDB2 accepts the exact "DB2" as well, so the !db2 test is what keeps a correct value
    // from being reported.
    if (!db2 && QuaseDB2(p.BancoDados)) {
      Avisar(CodigoAviso::BancoDadosQuaseDB2, u"BancoDados",
             Juntar({u"BancoDados is ", Citar(p.BancoDados),
                     u", not \"DB2\" (the comparison is exact and case-sensitive): the vehicle "
                     u"branch takes its deduction from DeducoesVeiculos, not from the DB2 lateral "
                     u"subquery"}));
    }
    // Independent of the check above: a near miss such as "db2" with no deduction expression draws
    // both findings.
    if (!db2 && p.DeducoesVeiculos.empty()) {
      Avisar(CodigoAviso::DeducoesVeiculosVazia, u"DeducoesVeiculos",
             u"DeducoesVeiculos is empty and BancoDados is not \"DB2\": the vehicle branch selects "
             u"\"VALOR_VENDA,  VAL_DEDUCAO\" with no expression before VAL_DEDUCAO, which the "
             u"database reads as a column of the branch's tables, and it rejects the query");
    }
    Lista(u"Departamento", p.Departamento, {u"company", u"branch", u"department"},
          u"the department filter becomes ((1 = 0)), which selects no row");
    Lista(u"Times", p.Times, {u"company", u"branch", u"team"},
          u"the team join's condition becomes ((1 = 0)), which joins no salesperson");
    if (!p.Times.empty()) {
      Avisar(CodigoAviso::TimesNaoFiltra, u"Times",
             u"Times is given, but its condition stands in the on-clause of a left join on "
             u"FAT_VENDEDOR that no other clause refers to: it restricts no row, and the report "
             u"counts every team");
    }
    if (p.Periodo.empty()) {
      Avisar(CodigoAviso::PeriodoVazio, u"Periodo",
             u"Periodo is empty: every branch's period filter ends in \"between\" with nothing "
             u"after it, and the database rejects the query");
    }
    // True when exactly one of the two is given; the finding is then filed under the one that has
    // a value.
    if (p.Periodo2.empty() != p.Periodo3.empty()) {
      const bool dois = p.Periodo3.empty();
      Avisar(CodigoAviso::PeriodoSemPar, dois ? u"Periodo2" : u"Periodo3",
             Juntar({dois ? u"Periodo2 is given but Periodo3 is empty"
                          : u"Periodo3 is given but Periodo2 is empty",
                     u": the second and third ranges count only together, so both are ignored "
                     u"and only Periodo filters the dates"}));
    }
  }

 private:
  // "DB2" once blanks are dropped and letter case is set aside.
  static bool QuaseDB2(std::u16string_view s) {
    constexpr std::u16string_view kDb2 = u"db2";
    std::size_t lidos = 0;
    for (char16_t c : s) {
      if (c <= u' ') continue;
      // The length is tested before kDb2 is indexed, so a fourth non-blank character ends the
      // comparison instead of reading past the end. "d B2" matches, "DB2x" does not.
      if (lidos == kDb2.size() || Minuscula(c) != kDb2[lidos]) return false;
      ++lidos;
    }
    // Refuses a text that stops early, such as "db", and an empty or blank one.
    return lidos == kDb2.size();
  }

  // The checks of one key list, one finding per kind, each naming a few keys.
  void Lista(std::u16string_view campo, std::u16string_view lista,
             std::initializer_list<std::u16string_view> colunas, std::u16string_view sem_itens) {
    if (lista.empty()) return;
    const std::vector<std::u16string> chaves = DividirListaChaves(lista);
    // Reached by a list of blanks alone. A lone comma does not get here: it splits into two empty
    // keys, which are reported further down as empty items.
    if (chaves.empty()) {
      Avisar(CodigoAviso::ListaSemItens, campo,
             Juntar({campo, u" is ", Citar(lista), u", which splits into no key: ", sem_itens}));
      return;
    }
    Achados vazias, nao_literais, curtas, longas;
    std::u16string exemplo_curta, exemplo_longa;
    const std::size_t n = colunas.size();
    for (std::size_t k = 0; k < chaves.size(); ++k) {
      const std::u16string& chave = chaves[k];
      // Captures by reference, so it is valid only within this turn of the loop; Mais calls it at
      // once or not at all.
      auto rotulo = [&] { return Juntar({u"key ", Decimal(k + 1), u" ", Citar(chave)}); };
      bool vazia = false;
      PartesDaChave(chave, n, [&](std::u16string_view v) {
        if (v.empty()) {
          // An empty value would fail EhLiteral too; the else keeps it from being reported under
          // both kinds. The flag makes a key with several empty parts count once, while
          // non-literals are counted value by value.
          vazia = true;
        } else if (!EhLiteral(v)) {
          nao_literais.Mais([v] { return Citar(v); });
        }
      });
      if (vazia) vazias.Mais(rotulo);
      // An empty key has no dots and would count as one part, so without this it would be reported
      // as too short as well.
      if (chave.empty()) continue;
      const std::size_t partes =
          static_cast<std::size_t>(std::count(chave.begin(), chave.end(), u'.')) + 1;
      if (partes == n) continue;
      std::u16string& exemplo = partes < n ? exemplo_curta : exemplo_longa;
      // The text built below is never empty, so emptiness marks that no example of this kind
      // exists yet; only the first short and the first long key are spelled out.
      if (exemplo.empty()) {
        std::u16string lido;
        std::size_t coluna = 0;
        // Runs the key through the same splitter again, so the example shows the values it really
        // yields: with three columns, 1.2 reads as 1.2.2.
        PartesDaChave(chave, n, [&](std::u16string_view v) {
          lido.append(coluna++ == 0 ? u"" : u".").append(v);
        });
        exemplo = Juntar({Citar(chave), u" reads as ", Citar(lido)});
      }
      (partes < n ? curtas : longas).Mais(rotulo);
    }
    std::u16string nomes_colunas = Decimal(n) + u" columns, ";
    std::size_t j = 0;
    for (std::u16string_view c : colunas) {
      // Three columns give "company, branch and department", two give "company and branch".
      nomes_colunas.append(j == 0 ? u"" : j + 1 == n ? u" and " : u", ").append(c);
      ++j;
    }
    if (vazias.total != 0) {
      Avisar(CodigoAviso::ItemVazio, campo,
             Juntar({campo, u" has an empty key or dotted part (", vazias.Enumerar(),
                     u"): each leaves a comparison with nothing after \"=\", and the database "
                     u"rejects the query"}));
    }
    if (nao_literais.total != 0) {
      Avisar(
          CodigoAviso::ValorNaoLiteral, campo,
          Juntar({campo, u" holds values that are no plain SQL literal (", nao_literais.Enumerar(),
                  u"): key values go into the query unquoted, as SQL, and only whole numbers "
                  u"and texts in single quotes (inner quotes doubled) are safe there, so never "
                  u"build this list from user input"}));
    }
    if (curtas.total != 0) {
      // A key of the wrong length still yields its column values, so this and the next finding are
      // notes, not warnings.
      Anotar(Gravidade::Nota, CodigoAviso::ChaveCurta, campo,
             Juntar({campo, u" has keys with fewer dotted parts than its ", nomes_colunas, u" (",
                     curtas.Enumerar(), u"): the last part repeats, so ", exemplo_curta}));
    }
    if (longas.total != 0) {
      Anotar(
          Gravidade::Nota, CodigoAviso::ChaveLonga, campo,
          Juntar({campo, u" has keys with more dotted parts than its ", nomes_colunas, u" (",
                  longas.Enumerar(), u"): the parts beyond them are ignored, so ", exemplo_longa}));
    }
  }

  // Both are references: the record and the vector must outlive the object, which
  // VerificarParametros ensures by using it as a temporary.
  const TConsultaGeralPar& par_;
  std::vector<Aviso>& avisos_;
};

}  // namespace

// Findings are added after those already in the vector, and the record is only read.
void VerificarParametros(const TConsultaGeralPar& par, std::vector<Aviso>& avisos) {
  Verificador(par, avisos).Tudo();
}

}  // namespace qvconsulta::detalhe
