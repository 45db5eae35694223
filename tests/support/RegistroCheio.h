// A parameter record with every field away from its default, its JSON form,
// and the records the mapping gives when it stops at a field.
#ifndef QVCONSULTA_TESTS_SUPPORT_REGISTROCHEIO_H_
#define QVCONSULTA_TESTS_SUPPORT_REGISTROCHEIO_H_

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "qvconsulta/uClassesCompartilhadas.h"

namespace qvconsulta::teste {

// Every member, each value different from its field's default.
inline const std::pair<std::u16string_view, std::u16string_view> kMembros[kNumeroCampos] = {
    {u"ConsiderarRevenda", u"1"},
    {u"EmpresaPadrao", u"10"},
    {u"RevendaPadrao", u"-3"},
    {u"VendasInternas", u"true"},
    {u"Separa_Val_Industrializacao", u"true"},
    {u"nf_honda", u"true"},
    {u"Nao_Subtrair_Franquia", u"true"},
    {u"SomarPCC_Servicos", u"true"},
    {u"VendaDireta", u"true"},
    {u"OutrosServicos", u"true"},
    {u"OutrosServicosDevolucao", u"true"},
    {u"EmpresaRevenda", u"\"1.2\""},
    {u"Transacoes", u"\"'V01'\""},
    {u"BancoDados", u"\"DB2\""},
    {u"LinhasExcluidas", u"\" AND 1=1\""},
    {u"DeducoesVeiculos", u"\"sum(0)\""},
    {u"Departamento", u"\"1.2.3\""},
    {u"Times", u"\"1.2.4\""},
    {u"Transacao_DescLivre", u"\"'L1'\""},
    {u"Transacao_DescLivreDevolucao", u"\"'L2'\""},
    {u"Periodo", u"\"'a' and 'b'\""},
    {u"Periodo2", u"\"'c' and 'd'\""},
    {u"Periodo3", u"\"'e' and 'f'\""},
};

// The record kMembros maps to.
inline const TConsultaGeralPar kCheio{
    .ConsiderarRevenda = 1, .EmpresaPadrao = 10, .RevendaPadrao = -3,
    .VendasInternas = true, .Separa_Val_Industrializacao = true, .nf_honda = true,
    .Nao_Subtrair_Franquia = true, .SomarPCC_Servicos = true, .VendaDireta = true,
    .OutrosServicos = true, .OutrosServicosDevolucao = true,
    .EmpresaRevenda = u"1.2", .Transacoes = u"'V01'", .BancoDados = u"DB2",
    .LinhasExcluidas = u" AND 1=1", .DeducoesVeiculos = u"sum(0)", .Departamento = u"1.2.3",
    .Times = u"1.2.4", .Transacao_DescLivre = u"'L1'", .Transacao_DescLivreDevolucao = u"'L2'",
    .Periodo = u"'a' and 'b'", .Periodo2 = u"'c' and 'd'", .Periodo3 = u"'e' and 'f'"};

// The full object with some members given other values (nullopt drops one),
// and extra members at its end.
inline std::u16string Objeto(
    std::initializer_list<std::pair<std::u16string_view, std::optional<std::u16string_view>>>
        trocas = {},
    std::initializer_list<std::pair<std::u16string_view, std::u16string_view>> extras = {}) {
  std::u16string s = u"{";
  auto membro = [&s](std::u16string_view nome, std::u16string_view valor) {
    if (s.size() > 1) s += u", ";
    s.append(u"\"").append(nome).append(u"\": ").append(valor);
  };
  for (auto [nome, valor] : kMembros) {
    std::optional<std::u16string_view> v = valor;
    for (auto [n, t] : trocas) {
      if (n == nome) v = t;
    }
    if (v) membro(nome, *v);
  }
  for (auto [nome, valor] : extras) membro(nome, valor);
  return s + u"}";
}

// The full record with the fields from `campo` on left at their defaults.
inline TConsultaGeralPar Ate(std::u16string_view campo, TConsultaGeralPar par = kCheio) {
  bool parado = false;
  VisitarCampos(par, [&](std::u16string_view nome, auto& v) {
    parado = parado || nome == campo;
    if (parado) v = std::decay_t<decltype(v)>{};
  });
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
