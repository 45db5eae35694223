// The query laid out one clause per line. It works on tokens and changes
// only the blanks between them, so it needs no grammar: clause keywords are
// recognised at the parenthesis level of their own select.
#include "qvconsulta/Formatacao.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <vector>

namespace qvconsulta {
namespace {

enum class Classe : unsigned char { Palavra, Atomo, Abre, Fecha, Virgula, Outro };

struct Token {
  std::u16string_view texto;
  Classe classe;
  bool branco_antes;  // blanks stood between it and the token before
  bool quebra_antes;  // a line break was among them
};

bool EhBrancoSql(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v';
}

bool EhDePalavra(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
         c == u'_' || c == u'$' || c == u'#' || c == u'@' || c == u'.' || c >= 0x80;
}

// Names as PostgreSQL reads them, the one dialect with dollar quotes: a name
// starts with a letter, '_' or a code unit from U+0080 and goes on with
// those, digits and '$'. Only outside a name can a '$' open a dollar quote.
bool IniciaNome(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c >= 0x80;
}
bool DeNome(char16_t c) { return IniciaNome(c) || (c >= u'0' && c <= u'9') || c == u'$'; }

// Where a quoted run that opens at `p` ends with `fecho`: a doubled closing
// character stays inside; without a close it runs to the end.
std::size_t FimCitacao(std::u16string_view s, std::size_t p, char16_t fecho, bool dobra) {
  for (std::size_t i = p + 1; i < s.size(); ++i) {
    if (s[i] != fecho) continue;
    if (dobra && i + 1 < s.size() && s[i + 1] == fecho) {
      ++i;
      continue;
    }
    return i + 1;
  }
  return s.size();
}

// The end of a dollar-quoted text opening at `p` ($$...$$ or $marca$...$marca$,
// the tag formed as a name without '$'), or 0 when `p` opens none ($1 is a
// parameter).
std::size_t FimDolar(std::u16string_view s, std::size_t p) {
  std::size_t q = p + 1;
  if (q < s.size() && s[q] != u'$') {
    if (!IniciaNome(s[q])) return 0;
    while (q < s.size() && DeNome(s[q]) && s[q] != u'$') ++q;
  }
  if (q >= s.size() || s[q] != u'$') return 0;
  const std::u16string_view marca = s.substr(p, q + 1 - p);
  const std::size_t fim = s.find(marca, q + 1);
  return fim == std::u16string_view::npos ? s.size() : fim + marca.size();
}

// The text's tokens, one at a time: the layout looks at no more than the
// token before and the token after the one it places.
class Leitor {
 public:
  explicit Leitor(std::u16string_view s) : s_(s) {}

  std::optional<Token> Proximo() {
    bool branco = false, quebra = false;
    while (i_ < s_.size() && EhBrancoSql(s_[i_])) {
      branco = true;
      quebra = quebra || s_[i_] == u'\n';
      ++i_;
    }
    if (i_ >= s_.size()) return std::nullopt;
    const std::size_t i = i_;
    const char16_t c = s_[i];
    const char16_t seguinte = i + 1 < s_.size() ? s_[i + 1] : u'\0';
    std::size_t fim = i + 1;
    Classe classe = Classe::Atomo;
    if (c == u'\'' || c == u'"' || c == u'`') {
      fim = FimCitacao(s_, i, c, true);
    } else if (c == u'[') {
      fim = FimCitacao(s_, i, u']', false);
    } else if (c == u'-' && seguinte == u'-') {
      // Up to the line break, which stays outside so that it is kept.
      fim = s_.find(u'\n', i);
      if (fim == std::u16string_view::npos) fim = s_.size();
    } else if (c == u'/' && seguinte == u'*') {
      fim = s_.find(u"*/", i + 2);
      fim = fim == std::u16string_view::npos ? s_.size() : fim + 2;
    } else if (std::size_t d = c == u'$' ? FimDolar(s_, i) : 0; d != 0) {
      fim = d;
    } else if (EhDePalavra(c)) {
      classe = Classe::Palavra;
      bool nome = IniciaNome(c);
      while (fim < s_.size() && EhDePalavra(s_[fim])) {
        // A '$' outside a name that opens a dollar quote ends the word.
        if (s_[fim] == u'$' && !nome && FimDolar(s_, fim) != 0) break;
        nome = nome ? DeNome(s_[fim]) : IniciaNome(s_[fim]);
        ++fim;
      }
    } else {
      classe = c == u'('   ? Classe::Abre
               : c == u')' ? Classe::Fecha
               : c == u',' ? Classe::Virgula
                           : Classe::Outro;
    }
    i_ = fim;
    return Token{s_.substr(i, fim - i), classe, branco, quebra};
  }

 private:
  std::u16string_view s_;
  std::size_t i_ = 0;
};

bool Eh(const Token& t, std::u16string_view palavra) {
  if (t.classe != Classe::Palavra || t.texto.size() != palavra.size()) return false;
  for (std::size_t i = 0; i < palavra.size(); ++i) {
    char16_t c = t.texto[i];
    if (c >= u'A' && c <= u'Z') c += u'a' - u'A';
    if (c != palavra[i]) return false;
  }
  return true;
}

enum class Clausula : unsigned char { Select, From, On, Where, Outra };

// One select: its own parenthesis level, where its clauses start, and what it is in.
struct Nivel {
  std::size_t profundidade;  // parentheses open around its tokens
  std::size_t base;          // column of its select
  Clausula clausula = Clausula::Select;
  std::size_t casos = 0;  // open case expressions, whose and/or stay inline
  bool entre = false;     // a between waits for its and
};

class Diagramador {
 public:
  explicit Diagramador(const DestinoFormatacao& destino) : destino_(destino) {}

  void Diagramar(std::u16string_view sql) {
    niveis_.push_back({0, 0});
    Leitor leitor(sql);
    std::optional<Token> antes, agora = leitor.Proximo(), depois = leitor.Proximo();
    for (; agora; antes = agora, agora = depois, depois = leitor.Proximo()) {
      const Token& t = *agora;
      const Token* anterior = antes ? &*antes : nullptr;
      const Token* proximo = depois ? &*depois : nullptr;
      Nivel& n = niveis_.back();
      const bool no_nivel = profundidade_ == n.profundidade;
      std::size_t recuo = 0;
      bool quebrar = false;
      if (anterior != nullptr && no_nivel && anterior->classe == Classe::Virgula &&
          (n.clausula == Clausula::Select || n.clausula == Clausula::From ||
           n.clausula == Clausula::On)) {
        if (n.clausula == Clausula::On) n.clausula = Clausula::From;
        quebrar = true;
        recuo = n.base + (n.clausula == Clausula::Select ? 7 : 5);
      } else if (anterior != nullptr && no_nivel && n.casos == 0 && t.classe == Classe::Palavra &&
                 (t.branco_antes || anterior->classe == Classe::Fecha ||
                  anterior->classe == Classe::Atomo)) {
        quebrar = AbreLinha(t, *anterior, proximo, n, recuo);
      }
      if (no_nivel && t.classe == Classe::Palavra) Marcar(t, n);

      if (anterior == nullptr) {
        // Leading blanks are dropped.
      } else if (quebrar) {
        Quebrar(recuo);
      } else if (t.quebra_antes) {
        Quebrar(recuo_linha_);
      } else if (t.branco_antes) {
        espaco_ = true;
      }
      if (abre_nivel_) {
        abre_nivel_ = false;
        // Deep in a long line, a subquery's clauses go a little right of the line's start.
        const std::size_t coluna = coluna_ + (espaco_ ? 1 : 0);
        niveis_.push_back({profundidade_, coluna <= 40 ? coluna : recuo_linha_ + 4});
      }
      Escrever(t.texto);

      if (t.classe == Classe::Abre) {
        ++profundidade_;
        abre_nivel_ = proximo != nullptr && Eh(*proximo, u"select");
      } else if (t.classe == Classe::Fecha && profundidade_ > 0) {
        if (niveis_.size() > 1 && niveis_.back().profundidade == profundidade_) niveis_.pop_back();
        --profundidade_;
      }
    }
  }

 private:
  // Whether the word `t` starts a line at its select's level, and where.
  static bool AbreLinha(const Token& t, const Token& anterior, const Token* proximo, Nivel& n,
                        std::size_t& recuo) {
    if (Eh(t, u"select") || Eh(t, u"from") || Eh(t, u"where") || Eh(t, u"having") ||
        Eh(t, u"union") || Eh(t, u"intersect") || Eh(t, u"except") ||
        ((Eh(t, u"group") || Eh(t, u"order")) && proximo != nullptr && Eh(*proximo, u"by"))) {
      recuo = n.base;
      return true;
    }
    if (n.clausula == Clausula::From || n.clausula == Clausula::On) {
      const bool juncao = Eh(t, u"left") || Eh(t, u"right") || Eh(t, u"inner") || Eh(t, u"full") ||
                          Eh(t, u"cross") || Eh(t, u"natural") || Eh(t, u"join");
      const bool apos_juncao = Eh(anterior, u"left") || Eh(anterior, u"right") ||
                               Eh(anterior, u"inner") || Eh(anterior, u"full") ||
                               Eh(anterior, u"cross") || Eh(anterior, u"natural") ||
                               Eh(anterior, u"outer");
      if (juncao && !apos_juncao) {
        recuo = n.base + 5;
        return true;
      }
      if (Eh(t, u"on")) {
        recuo = n.base + 7;
        return true;
      }
    }
    if (Eh(t, u"and") || Eh(t, u"or")) {
      if (n.entre) return false;
      if (n.clausula == Clausula::Where) {
        recuo = n.base + 2;
        return true;
      }
      if (n.clausula == Clausula::On) {
        recuo = n.base + 7;
        return true;
      }
    }
    return false;
  }

  // What the word changes in its select's state.
  static void Marcar(const Token& t, Nivel& n) {
    if (Eh(t, u"case")) {
      ++n.casos;
    } else if (Eh(t, u"end")) {
      if (n.casos > 0) --n.casos;
    } else if (n.casos > 0) {
      return;
    } else if (Eh(t, u"select")) {
      n.clausula = Clausula::Select;
    } else if (Eh(t, u"from")) {
      n.clausula = Clausula::From;
    } else if (Eh(t, u"on")) {
      n.clausula = Clausula::On;
    } else if (Eh(t, u"where") || Eh(t, u"having")) {
      n.clausula = Clausula::Where;
    } else if (Eh(t, u"group") || Eh(t, u"order") || Eh(t, u"union") || Eh(t, u"intersect") ||
               Eh(t, u"except")) {
      n.clausula = Clausula::Outra;
    } else if (Eh(t, u"between")) {
      n.entre = true;
    } else if (Eh(t, u"and")) {
      n.entre = false;
    }
  }

  void Quebrar(std::size_t recuo) {
    // A line break and the blanks of the deepest indentation, cut to each line's.
    static constexpr auto kQuebra = [] {
      std::array<char16_t, 1 + kRecuoMaximo> q{};
      q.fill(u' ');
      q[0] = u'\n';
      return q;
    }();
    recuo = std::min(recuo, kRecuoMaximo);
    espaco_ = false;
    destino_(std::u16string_view(kQuebra.data(), 1 + recuo));
    coluna_ = recuo_linha_ = recuo;
  }

  void Escrever(std::u16string_view s) {
    if (espaco_) {
      espaco_ = false;
      destino_(u" ");
      ++coluna_;
    }
    for (char16_t c : s) {
      if (c == u'\n') {
        coluna_ = 0;
      } else if (c < 0xDC00 || c > 0xDFFF) {
        ++coluna_;
      }
    }
    destino_(s);
  }

  const DestinoFormatacao& destino_;
  std::vector<Nivel> niveis_;
  std::size_t profundidade_ = 0;
  bool abre_nivel_ = false;
  bool espaco_ = false;  // a blank is due before the next token
  std::size_t coluna_ = 0;
  std::size_t recuo_linha_ = 0;
};

}  // namespace

void FormatarConsulta(std::u16string_view sql, const DestinoFormatacao& destino) {
  Diagramador(destino).Diagramar(sql);
}

std::u16string FormatarConsulta(std::u16string_view sql) {
  std::u16string saida;
  saida.reserve(sql.size());
  FormatarConsulta(sql, [&saida](std::u16string_view s) { saida.append(s); });
  return saida;
}

std::vector<Intervalo> IntervalosNaFormatacao(std::u16string_view sql,
                                              std::u16string_view formatado,
                                              std::span<const Intervalo> partes) {
  std::vector<Intervalo> r;
  r.reserve(partes.size());
  // One sweep of both texts: `i` in sql and `j` in the layout stand past the
  // same non-blank code units, the last of which ends at `apos` in the layout.
  std::size_t i = 0, j = 0, apos = 0;
  const auto ate = [&](std::size_t fim, std::optional<std::size_t>* primeiro) {
    for (; i < fim && i < sql.size(); ++i) {
      if (EhBrancoSql(sql[i])) continue;
      while (j < formatado.size() && EhBrancoSql(formatado[j])) ++j;
      if (j == formatado.size() || formatado[j] != sql[i]) {
        throw std::invalid_argument("the text is no layout of the query");
      }
      if (primeiro != nullptr && !*primeiro) *primeiro = j;
      apos = ++j;
    }
  };
  for (const Intervalo& p : partes) {
    ate(p.inicio, nullptr);
    std::optional<std::size_t> primeiro;
    ate(p.fim, &primeiro);
    r.push_back({primeiro.value_or(apos), apos});
  }
  return r;
}

}  // namespace qvconsulta
