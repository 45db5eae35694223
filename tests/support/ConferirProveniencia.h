// What the provenance of a composed query must say, checked against the
// composition itself rather than against a second reading of the SQL:
//  - the spans cover the query in order, with no gap and no overlap;
//  - the branches stand in the order RamosDaConsulta gives, each the text
//    ComporRamo writes for it, joined by frame spans of " union ";
//  - in a branch the clauses come in the order select, from, where, group by,
//    and the composition's own text opens each with its keyword;
//  - a span with a field is that field's value (a text as it stands, an
//    integer in decimal) or, for a key list, a filter that starts "((";
//    no Boolean field has a span, since the flags only choose the
//    composition's own text;
//  - a field's spans are all of the query that depends on its value: with
//    the value changed (a text with a character more, an integer one further
//    from 0),
//    the query differs only inside that field's spans, and a text field's
//    spans hold the new value. A field without spans changes nothing, unless
//    the change is one that may choose the composition's text (a value that
//    stops being empty or 0, or turns the DB2 form on or off).
// Returns what is wrong, or nothing.
#ifndef QVCONSULTA_TESTS_SUPPORT_CONFERIRPROVENIENCIA_H_
#define QVCONSULTA_TESTS_SUPPORT_CONFERIRPROVENIENCIA_H_

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "qvconsulta/uClassesCompartilhadas.h"
#include "qvconsulta/uConsulta.h"

namespace qvconsulta::teste {

namespace proveniencia {

inline std::string Estreito(std::u16string_view s) {
  std::string r;
  for (char16_t c : s) r += c < 0x80 ? static_cast<char>(c) : '?';
  return r;
}

inline std::string Onde(const Proveniencia& p) {
  return "span [" + std::to_string(p.inicio) + ", " + std::to_string(p.fim) + ") of " +
         (p.ramo ? Estreito(NomeRamo(*p.ramo)) : std::string("the frame")) + ", " +
         Estreito(NomeClausula(p.clausula)) +
         (p.campo.empty() ? std::string() : ", field " + Estreito(p.campo));
}

inline char16_t Minuscula(char16_t c) { return c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c; }

inline bool ComecaCom(std::u16string_view s, std::u16string_view palavra) {
  while (!s.empty() && s.front() == u' ') s.remove_prefix(1);
  if (s.size() < palavra.size()) return false;
  for (std::size_t i = 0; i < palavra.size(); ++i) {
    if (Minuscula(s[i]) != palavra[i]) return false;
  }
  return true;
}

// The field's value as the composition writes it, when it is a text or an
// integer; empty for a Boolean.
inline std::u16string Valor(const TConsultaGeralPar& par, std::u16string_view campo,
                            TipoCampo& tipo) {
  std::u16string valor;
  VisitarCampos(par, [&](std::u16string_view nome, const auto& v) {
    if (nome != campo) return;
    using V = std::remove_cvref_t<decltype(v)>;
    if constexpr (std::is_same_v<V, std::int32_t>) {
      tipo = TipoCampo::Inteiro;
      for (char c : std::to_string(v)) valor += static_cast<char16_t>(c);
    } else if constexpr (std::is_same_v<V, bool>) {
      tipo = TipoCampo::Booleano;
    } else {
      tipo = TipoCampo::Texto;
      valor = v;
    }
  });
  return valor;
}

// The query outside the spans of `campo`, with a mark where each stood.
inline std::u16string Fora(const ConsultaRastreada& c, std::u16string_view campo) {
  std::u16string fora;
  for (const Proveniencia& p : c.proveniencias) {
    if (p.campo == campo) {
      fora += u'\x01';
    } else {
      fora.append(c.sql, p.inicio, p.fim - p.inicio);
    }
  }
  return fora;
}

// The record with `campo` changed as the header says.
inline TConsultaGeralPar Mudado(TConsultaGeralPar par, std::u16string_view campo) {
  VisitarCampos(par, [&](std::u16string_view nome, auto& v) {
    if (nome != campo) return;
    using V = std::remove_cvref_t<decltype(v)>;
    if constexpr (std::is_same_v<V, std::int32_t>) {
      // Away from 0, never to it: a value's being 0 or not may choose text.
      v = v >= 0 ? (v == INT32_MAX ? v - 1 : v + 1) : (v == INT32_MIN ? v + 1 : v - 1);
    } else if constexpr (std::is_same_v<V, std::u16string>) {
      v += u'\u00a7';
    }
  });
  return par;
}

}  // namespace proveniencia

inline std::string ConferirProveniencia(const TConsultaGeralPar& par, const ConsultaRastreada& c) {
  using namespace proveniencia;
  const std::vector<Proveniencia>& ps = c.proveniencias;
  if (ps.empty()) return "no span";
  std::size_t fim = 0;
  for (const Proveniencia& p : ps) {
    if (p.inicio != fim || p.fim < p.inicio)
      return Onde(p) + " does not start where the last ended";
    fim = p.fim;
  }
  if (fim != c.sql.size()) return "the spans end at " + std::to_string(fim) + ", not at the end";

  // Branches, frame and clauses.
  const std::vector<Ramo> ramos = RamosDaConsulta(par);
  std::size_t r = 0;
  std::u16string texto_ramo;
  auto fechar_ramo = [&]() -> std::string {
    if (r == 0) return {};
    if (texto_ramo != ComporRamo(par, ramos[r - 1])) {
      return Estreito(NomeRamo(ramos[r - 1])) + "'s spans are not the text ComporRamo writes";
    }
    return {};
  };
  Clausula clausula = Clausula::Uniao;
  for (std::size_t i = 0; i < ps.size(); ++i) {
    const Proveniencia& p = ps[i];
    const std::u16string_view t(c.sql.data() + p.inicio, p.fim - p.inicio);
    const bool novo = i == 0 || ps[i - 1].ramo != p.ramo;
    if (!p.ramo) {
      if (t != u" union " || !p.campo.empty() || p.clausula != Clausula::Uniao || i == 0) {
        return Onde(p) + " is frame text other than one \" union \" between branches";
      }
      continue;
    }
    if (novo) {
      if (std::string e = fechar_ramo(); !e.empty()) return e;
      if (r == ramos.size() || ramos[r] != *p.ramo)
        return Onde(p) + " is out of the branches' order";
      ++r;
      texto_ramo.clear();
      clausula = Clausula::Select;
    }
    texto_ramo += t;
    if (p.clausula < clausula || p.clausula == Clausula::Uniao) {
      return Onde(p) + " comes after a later clause";
    }
    if (novo || p.clausula != clausula) {
      static constexpr std::u16string_view kPalavras[] = {u"", u"select", u"from", u"where",
                                                          u"group by"};
      if (!p.campo.empty() || !ComecaCom(t, kPalavras[static_cast<std::size_t>(p.clausula)])) {
        return Onde(p) + " opens its clause without the clause's keyword";
      }
      clausula = p.clausula;
    }
  }
  if (std::string e = fechar_ramo(); !e.empty()) return e;
  if (r != ramos.size()) return "the spans hold fewer branches than the query";

  // Fields: their values, and all that depends on them.
  for (std::u16string_view campo : kNomesCampos) {
    TipoCampo tipo = TipoCampo::Texto;
    const std::u16string valor = Valor(par, campo, tipo);
    bool tem = false;
    for (const Proveniencia& p : ps) {
      if (p.campo != campo) continue;
      tem = true;
      const std::u16string_view t(c.sql.data() + p.inicio, p.fim - p.inicio);
      if (tipo == TipoCampo::Booleano) return Onde(p) + ": a Boolean field has no text";
      if (t != valor && !t.starts_with(u"(("))
        return Onde(p) + " is neither the value nor a filter";
    }
    // A field without spans whose value is empty or 0 may make the
    // composition write more once it has one; so may a value that turns the
    // DB2 form on or off, the one comparison of a value's content.
    if (tipo == TipoCampo::Booleano || (!tem && (valor.empty() || valor == u"0"))) continue;
    const TConsultaGeralPar outro = Mudado(par, campo);
    if (UsaFormaDB2(outro) != UsaFormaDB2(par)) continue;
    const ConsultaRastreada d = ComporComProveniencia(outro);
    if (Fora(c, campo) != Fora(d, campo)) {
      return "with " + Estreito(campo) + " changed, the query changes outside its spans";
    }
    const std::u16string novo = Valor(outro, campo, tipo);
    for (const Proveniencia& p : d.proveniencias) {
      const std::u16string_view t(d.sql.data() + p.inicio, p.fim - p.inicio);
      if (p.campo == campo && t != novo && !t.starts_with(u"((")) {
        return "with " + Estreito(campo) + " changed, its " + Onde(p) + " is not its new value";
      }
    }
  }
  return {};
}

}  // namespace qvconsulta::teste

#endif  // QVCONSULTA_TESTS_SUPPORT_CONFERIRPROVENIENCIA_H_
