// The diagnosis' notes about values that have no effect, read off the
// composition instead of rules about it: a field given a value has no effect
// when no span of the query comes from it and the query is the same with the
// field at its default. What would give it one is found the same way, with
// the query composed again with one other field changed; and for a field
// whose value the composition compares, with the value it compares against.
#include <algorithm>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "Diagnostico_interno.h"
#include "qvconsulta/interno/Codificacao.h"

namespace qvconsulta::detalhe {
namespace {

// One field changed, and how a message says so ("when VendaDireta is true").
struct Mudanca {
  TConsultaGeralPar par;
  std::u16string quando;
};

// Calls f(nome, campo) for field `i` of `par`.
template <class Par, class F>
void NoCampo(Par& par, std::size_t i, F&& f) {
  PercorrerCampos<std::u16string>(par, [&](std::size_t k, std::u16string_view nome, auto& v) {
    if (k == i) f(nome, v);
    return k < i;
  });
}

// The changes of field `j` tried, in order: what its value's being given or
// not, 0 or not, true or false may choose; for a text, also the one value the
// composition compares a text against.
std::vector<Mudanca> Mudancas(const TConsultaGeralPar& par, std::size_t j) {
  std::vector<Mudanca> mudancas;
  auto mudar = [&](auto valor, std::u16string quando) {
    Mudanca m{par, std::move(quando)};
    NoCampo(m.par, j, [&](std::u16string_view, auto& v) {
      if constexpr (std::is_assignable_v<decltype(v)&, decltype(valor)>) v = valor;
    });
    mudancas.push_back(std::move(m));
  };
  NoCampo(par, j, [&](std::u16string_view nome, const auto& v) {
    using V = std::remove_cvref_t<decltype(v)>;
    if constexpr (std::is_same_v<V, bool>) {
      mudar(!v, Juntar({u"when ", nome, v ? u" is false" : u" is true"}));
    } else if constexpr (std::is_same_v<V, std::int32_t>) {
      mudar(std::int32_t{v == 0 ? 1 : 0},
            Juntar({u"when ", nome, v == 0 ? u" is not 0" : u" is 0"}));
    } else {
      if (v.empty()) {
        mudar(std::u16string(u"1"), Juntar({u"when ", nome, u" is given"}));
      } else {
        mudar(std::u16string(),
              Juntar({u"when ", nome,
                      v == kBancoDadosDB2 ? Juntar({u" is not ", Citar(kBancoDadosDB2)})
                                          : std::u16string(u" is empty")}));
      }
      if (v != kBancoDadosDB2) {
        mudar(std::u16string(kBancoDadosDB2),
              Juntar({u"when ", nome, u" is ", Citar(kBancoDadosDB2)}));
      }
    }
  });
  return mudancas;
}

TConsultaGeralPar ComPadrao(TConsultaGeralPar par, std::size_t i) {
  NoCampo(par, i, [](std::u16string_view, auto& v) { v = std::remove_cvref_t<decltype(v)>{}; });
  return par;
}

bool NoPadrao(const TConsultaGeralPar& par, std::size_t i) { return ComPadrao(par, i) == par; }

// The branches of `c` that hold a span of field `i`, in the query's order.
std::vector<Ramo> QueLeem(const ConsultaRastreada& c, std::size_t i) {
  std::vector<Ramo> ramos;
  for (const Proveniencia& p : c.proveniencias) {
    if (p.campo == kNomesCampos[i] && p.ramo &&
        std::find(ramos.begin(), ramos.end(), *p.ramo) == ramos.end()) {
      ramos.push_back(*p.ramo);
    }
  }
  return ramos;
}

bool TemEfeito(const TConsultaGeralPar& par, const ConsultaRastreada& c, std::size_t i) {
  return !QueLeem(c, i).empty() || ComporConsulta(ComPadrao(par, i)) != c.sql;
}

std::u16string Valor(const TConsultaGeralPar& par, std::size_t i) {
  std::u16string s;
  NoCampo(par, i, [&](std::u16string_view, const auto& v) {
    using V = std::remove_cvref_t<decltype(v)>;
    if constexpr (std::is_same_v<V, bool>) {
      s = v ? u"true" : u"false";
    } else if constexpr (std::is_same_v<V, std::int32_t>) {
      s = Decimal(v);
    } else {
      s = Citar(v);
    }
  });
  return s;
}

// "the same with 0", "the same without it": the field at its default.
std::u16string_view SemValor(std::size_t i) {
  switch (kTiposCampos[i]) {
    case TipoCampo::Inteiro: return u"with 0";
    case TipoCampo::Booleano: return u"with false";
    case TipoCampo::Texto: break;
  }
  return u"without it";
}

std::u16string Ramos(const std::vector<Ramo>& ramos) {
  std::u16string s = u"the ";
  for (std::size_t k = 0; k < ramos.size(); ++k) {
    if (k > 0) s += k + 1 == ramos.size() ? u" and " : u", ";
    s += Descritor(ramos[k]).descricao;
  }
  return s + (ramos.size() == 1 ? u" branch reads it " : u" branches read it ");
}

// The note for field `i`, which has no effect in `consulta`.
std::u16string SemEfeito(const TConsultaGeralPar& par, const ConsultaRastreada& consulta,
                         std::size_t i) {
  std::vector<std::u16string> leem;   // "the direct vehicle sales branch reads it when ..."
  std::vector<std::u16string> mudam;  // "when EmpresaRevenda is given"
  for (std::size_t j = 0; j < kNumeroCampos; ++j) {
    for (const Mudanca& m : Mudancas(par, j)) {
      if (j == i) {
        if (NoPadrao(m.par, i) || ComporConsulta(m.par) == consulta.sql) continue;
        mudam.push_back(m.quando);
        break;
      }
      const ConsultaRastreada c = ComporComProveniencia(m.par);
      if (!TemEfeito(m.par, c, i)) continue;
      const std::vector<Ramo> ramos = QueLeem(c, i);
      if (ramos.empty()) {
        mudam.push_back(m.quando);
      } else {
        leem.push_back(Juntar({Ramos(ramos), m.quando}));
      }
      break;
    }
  }
  std::u16string s = Juntar({kNomesCampos[i], u" is ", Valor(par, i), u", but ",
                             leem.empty() ? Juntar({u"the query is the same ", SemValor(i)})
                                          : std::u16string(u"no branch of this query reads it")});
  for (std::size_t k = 0; k < leem.size(); ++k) s += Juntar({k == 0 ? u": " : u"; ", leem[k]});
  for (std::size_t k = 0; k < mudam.size(); ++k) {
    s += Juntar({k > 0          ? u", or "
                 : leem.empty() ? u": it changes the query "
                                : u"; it changes the query ",
                 mudam[k]});
  }
  return s;
}

}  // namespace

void AnotarSemEfeito(const TConsultaGeralPar& par, const ConsultaRastreada& consulta,
                     std::vector<Aviso>& avisos) {
  for (std::size_t i = 0; i < kNumeroCampos; ++i) {
    if (NoPadrao(par, i) || TemEfeito(par, consulta, i)) continue;
    // A finding that says why the value has no effect says more than a note.
    if (std::any_of(avisos.begin(), avisos.end(), [i](const Aviso& a) {
          return ExplicaSemEfeito(a.codigo) && a.campo == kNomesCampos[i];
        })) {
      continue;
    }
    avisos.push_back(
        {Gravidade::Nota, CodigoAviso::SemEfeito, kNomesCampos[i], SemEfeito(par, consulta, i)});
  }
}

}  // namespace qvconsulta::detalhe
