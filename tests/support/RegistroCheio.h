// A parameter record with every field away from its default, its JSON form,
// and the records the mapping gives when it stops at a field.
#ifndef QVCONSULTA_TESTS_SUPPORT_REGISTROCHEIO_H_
#define QVCONSULTA_TESTS_SUPPORT_REGISTROCHEIO_H_

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "qvconsulta/uClassesCompartilhadas.h"

namespace qvconsulta::teste {

// A record's members as a host writes them, in declaration order: each
// field's name beside its value as JSON text.
using Membros = std::vector<std::pair<std::u16string, std::u16string>>;
inline Membros MembrosDe(const TConsultaGeralPar& par) {
  Membros membros;
  VisitarCampos(par, [&membros](std::u16string_view nome, const auto& v) {
    using V = std::decay_t<decltype(v)>;
    std::u16string valor;
    if constexpr (std::is_same_v<V, bool>) {
      valor = v ? u"true" : u"false";
    } else if constexpr (std::is_same_v<V, std::int32_t>) {
      for (char c : std::to_string(v)) valor += static_cast<char16_t>(c);
    } else {
      valor = u"\"";
      for (char16_t c : v) {
        if (c == u'"' || c == u'\\') valor += u'\\';
        valor += c;
      }
      valor += u'"';
    }
    membros.emplace_back(nome, std::move(valor));
  });
  return membros;
}

// A record with every field away from its default.
inline const TConsultaGeralPar kCheio{.ConsiderarRevenda = 1,
                                      .EmpresaPadrao = 10,
                                      .RevendaPadrao = -3,
                                      .VendasInternas = true,
                                      .Separa_Val_Industrializacao = true,
                                      .nf_honda = true,
                                      .Nao_Subtrair_Franquia = true,
                                      .SomarPCC_Servicos = true,
                                      .VendaDireta = true,
                                      .OutrosServicos = true,
                                      .OutrosServicosDevolucao = true,
                                      .EmpresaRevenda = u"1.2",
                                      .Transacoes = u"'V01'",
                                      .BancoDados = u"DB2",
                                      .LinhasExcluidas = u" AND 1=1",
                                      .DeducoesVeiculos = u"sum(0)",
                                      .Departamento = u"1.2.3",
                                      .Times = u"1.2.4",
                                      .Transacao_DescLivre = u"'L1'",
                                      .Transacao_DescLivreDevolucao = u"'L2'",
                                      .Periodo = u"'a' and 'b'",
                                      .Periodo2 = u"'c' and 'd'",
                                      .Periodo3 = u"'e' and 'f'"};

// Its members, which map back to it.
inline const Membros kMembros = MembrosDe(kCheio);

// The members as one JSON object, some given other values (nullopt drops
// one), extra members at its end. A change names a member of `membros`, or
// the fixture throws: a misspelt one would leave the object whole.
using Trocas = std::vector<std::pair<std::u16string_view, std::optional<std::u16string_view>>>;
inline std::u16string ObjetoDe(
    const Membros& membros, const Trocas& trocas = {},
    std::initializer_list<std::pair<std::u16string_view, std::u16string_view>> extras = {}) {
  std::u16string s = u"{";
  auto membro = [&s](std::u16string_view nome, std::u16string_view valor) {
    if (s.size() > 1) s += u", ";
    s.append(u"\"").append(nome).append(u"\": ").append(valor);
  };
  std::size_t trocados = 0;
  for (const auto& [nome, valor] : membros) {
    std::optional<std::u16string_view> v = valor;
    for (const auto& [n, t] : trocas) {
      if (n != nome) continue;
      v = t;
      ++trocados;
    }
    if (v) membro(nome, *v);
  }
  if (trocados != trocas.size()) throw std::invalid_argument("ObjetoDe: a change names no member");
  for (auto [nome, valor] : extras) membro(nome, valor);
  return s + u"}";
}

// The full object, kMembros, with some members given other values (nullopt
// drops one), and extra members at its end.
inline std::u16string Objeto(
    std::initializer_list<std::pair<std::u16string_view, std::optional<std::u16string_view>>>
        trocas = {},
    std::initializer_list<std::pair<std::u16string_view, std::u16string_view>> extras = {}) {
  return ObjetoDe(kMembros, trocas, extras);
}

// The full record with the fields from `campo` on left at their defaults;
// throws when no field has that name.
inline TConsultaGeralPar Ate(std::u16string_view campo, TConsultaGeralPar par = kCheio) {
  bool parado = false;
  VisitarCampos(par, [&](std::u16string_view nome, auto& v) {
    parado = parado || nome == campo;
    if (parado) v = std::decay_t<decltype(v)>{};
  });
  if (!parado) throw std::invalid_argument("Ate: no field has that name");
  return par;
}

// The full record changed by `mudar`.
template <class F>
TConsultaGeralPar Com(F&& mudar) {
  TConsultaGeralPar par = kCheio;
  mudar(par);
  return par;
}

}  // namespace qvconsulta::teste

#endif  // QVCONSULTA_TESTS_SUPPORT_REGISTROCHEIO_H_
