// What the tests read off the field table (kCamposConsulta) and the branch
// table (kRamos) instead of listing fields or branches of their own: the
// Boolean fields, and the branches a record's query holds by the table and
// the record's fields by name, not by the composition's frame, which is what
// tests compare with them. A field or a branch added to a table is found
// here.
#ifndef QVCONSULTA_TESTS_SUPPORT_TABELAS_H_
#define QVCONSULTA_TESTS_SUPPORT_TABELAS_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "qvconsulta/uClassesCompartilhadas.h"
#include "qvconsulta/uConsulta.h"

namespace qvconsulta::teste {

// The Boolean fields' members, in the table's order.
inline std::vector<bool TConsultaGeralPar::*> MembrosBooleanos() {
  std::vector<bool TConsultaGeralPar::*> membros;
  std::apply(
      [&](const auto&... c) {
        (
            [&] {
              if constexpr (std::remove_cvref_t<decltype(c)>::kTipo == TipoCampo::Booleano) {
                membros.push_back(c.membro);
              }
            }(),
            ...);
      },
      kCamposConsulta<std::u16string>);
  return membros;
}

// Their names, in the same order.
inline std::vector<std::u16string_view> NomesBooleanos() {
  std::vector<std::u16string_view> nomes;
  for (std::size_t i = 0; i < kNumeroCampos; ++i) {
    if (kTiposCampos[i] == TipoCampo::Booleano) nomes.push_back(kNomesCampos[i]);
  }
  return nomes;
}

// The value of the Boolean field `campo` of `par`.
inline bool Bandeira(const TConsultaGeralPar& par, std::u16string_view campo) {
  bool valor = false;
  VisitarCampos(par, [&](std::u16string_view nome, const auto& v) {
    if constexpr (std::is_same_v<std::remove_cvref_t<decltype(v)>, bool>) {
      if (nome == campo) valor = v;
    }
  });
  return valor;
}

// `par` with the Boolean field `campo` set to `valor`.
inline TConsultaGeralPar ComBandeira(TConsultaGeralPar par, std::u16string_view campo,
                                     bool valor = true) {
  VisitarCampos(par, [&](std::u16string_view nome, auto& v) {
    if constexpr (std::is_same_v<std::remove_cvref_t<decltype(v)>, bool>) {
      if (nome == campo) v = valor;
    }
  });
  return par;
}

// The table's branches that are always there, and those whose field is set,
// in the table's order.
inline std::vector<Ramo> RamosDaTabela(const TConsultaGeralPar& par) {
  std::vector<Ramo> ramos;
  for (const DescritorRamo& d : kRamos) {
    if (d.campo.empty() || Bandeira(par, d.campo)) ramos.push_back(d.ramo);
  }
  return ramos;
}

// Their ORIGEM letters, one a branch.
inline std::u16string Origens(const std::vector<Ramo>& ramos) {
  std::u16string o;
  for (const Ramo r : ramos) o += OrigemRamo(r);
  return o;
}

// The Boolean fields that include a branch, in the table's order.
inline std::vector<std::u16string_view> CamposDeInclusao() {
  std::vector<std::u16string_view> campos;
  for (const DescritorRamo& d : kRamos) {
    if (!d.campo.empty()) campos.push_back(d.campo);
  }
  return campos;
}

}  // namespace qvconsulta::teste

#endif  // QVCONSULTA_TESTS_SUPPORT_TABELAS_H_
