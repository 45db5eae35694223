// What FormatarConsulta may do to a query, read on its own terms here rather
// than through the formatter's tokens: it changes only the runs of blanks
// (space, tab, LF, CR, FF, VT) that stand outside quoted texts and comments,
// keeps a line break where the input had one, drops leading and trailing
// blanks, and adds nothing but a line break after a comma or before a keyword.
//
// Quoted texts: '...', "...", `...`, [...] (up to the first ']'), and dollar
// quotes $$...$$ and $tag$...$tag$. Comments: -- up to the next LF, /* up to
// the first */. Either runs to the end of the text when it is not closed.
// Where a dollar quote opens is PostgreSQL's reading, the one dialect that
// has them: a name starts with a letter, '_' or a code unit from U+0080 and
// goes on with those, digits and '$'; a '$' outside a name opens a quote when
// a tag of that same form, or none, and another '$' follow it ($1 opens none).
#ifndef QVCONSULTA_FUZZ_CONFERIR_FORMATACAO_H_
#define QVCONSULTA_FUZZ_CONFERIR_FORMATACAO_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "Apoio.h"

namespace qvconsulta::fuzz {

namespace leiaute {

inline bool Branco(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v';
}

inline bool Letra(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c >= 0x80;
}

inline bool DeNome(char16_t c) { return Letra(c) || (c >= u'0' && c <= u'9') || c == u'$'; }

// Where the quoted text or comment that opens at s[i] ends (one past it), or
// i when none opens there; `em_nome` when s[i] would continue a name.
QVC_SEM_COBERTURA inline std::size_t FimProtegido(std::u16string_view s, std::size_t i,
                                                  bool em_nome) {
  const auto ate = [&](std::u16string_view fecho, std::size_t desde, bool incluir) {
    const std::size_t f = s.find(fecho, desde);
    return f == std::u16string_view::npos ? s.size() : f + (incluir ? fecho.size() : 0);
  };
  // Raw indexing: the checks read every code unit of a whole query.
  const char16_t* t = s.data();
  const char16_t seguinte = i + 1 < s.size() ? t[i + 1] : u'\0';
  switch (t[i]) {
    case u'\'':
    case u'"':
    case u'`': return ate(s.substr(i, 1), i + 1, true);
    case u'[': return ate(u"]", i + 1, true);
    case u'-': return seguinte == u'-' ? ate(u"\n", i + 2, false) : i;
    case u'/': return seguinte == u'*' ? ate(u"*/", i + 2, true) : i;
    case u'$': {
      if (em_nome) return i;
      std::size_t q = i + 1;
      if (seguinte != u'$') {
        if (!Letra(seguinte)) return i;
        while (q < s.size() && DeNome(t[q]) && t[q] != u'$') ++q;
      }
      if (q >= s.size() || t[q] != u'$') return i;
      return ate(s.substr(i, q + 1 - i), q + 1, true);
    }
    default: return i;
  }
}

// The text without its blank runs, and each run that stands between two
// non-blank characters: where it was in that text, and what it was.
struct Leitura {
  std::u16string solido;
  std::vector<char> continua_nome;  // solido[p] continues the name solido[p - 1] is in
  struct Vao {
    std::size_t posicao;
    std::u16string_view brancos;
  };
  std::vector<Vao> vaos;
  bool brancos_nas_pontas = false;
};

QVC_SEM_COBERTURA inline Leitura Ler(std::u16string_view s) {
  Leitura l;
  l.solido.reserve(s.size());
  l.continua_nome.assign(s.size(), 0);
  const char16_t* t = s.data();
  std::size_t i = 0;
  while (i < s.size()) {
    const std::size_t inicio = i;
    if (Branco(t[i])) {
      while (i < s.size() && Branco(t[i])) ++i;
      if (inicio == 0 || i == s.size()) {
        l.brancos_nas_pontas = true;
      } else {
        l.vaos.push_back({l.solido.size(), s.substr(inicio, i - inicio)});
      }
      continue;
    }
    bool em_nome = false;
    while (i < s.size() && !Branco(t[i])) {
      const std::size_t fim = FimProtegido(s, i, em_nome);
      if (fim > i) {
        em_nome = false;
        i = fim;
        continue;
      }
      const bool nome = em_nome ? DeNome(t[i]) : Letra(t[i]);
      if (em_nome && nome) l.continua_nome[l.solido.size() + i - inicio] = 1;
      em_nome = nome;
      ++i;
    }
    l.solido.append(s.substr(inicio, i - inicio));
  }
  return l;
}

inline bool TemQuebra(std::u16string_view brancos) {
  return brancos.find(u'\n') != std::u16string_view::npos;
}

}  // namespace leiaute

// Checks `formatada` against `sql` by the rule above.
QVC_SEM_COBERTURA inline void ConferirFormatacao(std::u16string_view sql,
                                                 std::u16string_view formatada) {
  using leiaute::Leitura;
  const Leitura a = leiaute::Ler(sql);
  const Leitura b = leiaute::Ler(formatada);
  // Only blanks changed, and none is left at either end.
  QVC_VERIFICAR(a.solido == b.solido);
  QVC_VERIFICAR(!b.brancos_nas_pontas);

  std::size_t k = 0;
  for (const Leitura::Vao& v : b.vaos) {
    // Each run written is one space, or a line break and the indentation.
    QVC_VERIFICAR(v.brancos == u" " ||
                  (v.brancos[0] == u'\n' &&
                   v.brancos.find_first_not_of(u' ', 1) == std::u16string_view::npos));
    if (k < a.vaos.size() && a.vaos[k].posicao == v.posicao) {
      // A run of the input: a line break stays one.
      QVC_VERIFICAR(!leiaute::TemQuebra(a.vaos[k].brancos) || leiaute::TemQuebra(v.brancos));
      ++k;
      continue;
    }
    // Added where there was no blank: a line break after a comma, or before
    // a keyword that does not continue a name.
    QVC_VERIFICAR(v.brancos[0] == u'\n');
    const char16_t antes = b.solido[v.posicao - 1];
    const char16_t depois = b.solido[v.posicao];
    const bool palavra = (depois >= u'a' && depois <= u'z') || (depois >= u'A' && depois <= u'Z');
    QVC_VERIFICAR(antes == u',' || (palavra && !a.continua_nome[v.posicao]));
  }
  // No run of the input disappeared: no two tokens were joined.
  QVC_VERIFICAR(k == a.vaos.size());
}

}  // namespace qvconsulta::fuzz

#endif  // QVCONSULTA_FUZZ_CONFERIR_FORMATACAO_H_
