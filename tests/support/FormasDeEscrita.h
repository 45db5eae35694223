// Records whose queries take each of the ways a composition writes into a
// destination that can be cut to the length: once into its first room,
// counted first because its texts are long, and counted after a first room
// that turned out too short.
#ifndef QVCONSULTA_TESTS_SUPPORT_FORMASDEESCRITA_H_
#define QVCONSULTA_TESTS_SUPPORT_FORMASDEESCRITA_H_

#include <string>
#include <string_view>
#include <vector>

#include "qvconsulta/uClassesCompartilhadas.h"

namespace qvconsulta::teste {

struct FormaDeEscrita {
  const char* nome;
  TConsultaGeralPar par;
  int reservas;  // how many times the destination is asked for room
  bool contada;  // whether the text is counted, and so given its length
};

inline std::u16string Repetida(std::u16string_view chave, int vezes) {
  std::u16string lista;
  for (int i = 0; i < vezes; ++i) lista.append(chave).append(u",");
  return lista;
}

inline std::vector<FormaDeEscrita> FormasDeEscrita() {
  // Every branch, each filtering by departments.
  TConsultaGeralPar todos{.VendasInternas = true,
                          .Separa_Val_Industrializacao = true,
                          .nf_honda = true,
                          .VendaDireta = true,
                          .OutrosServicos = true,
                          .OutrosServicosDevolucao = true,
                          .Periodo = u"x"};
  TConsultaGeralPar curto = todos;
  curto.Departamento = u"1.1.10,1.2.10";
  TConsultaGeralPar longo = todos;
  longo.Departamento = Repetida(u"1.1.10", 100);
  // Texts short enough to be written at once, a query longer than the
  // first room.
  TConsultaGeralPar nao_cabe = todos;
  nao_cabe.Departamento = Repetida(u"1.1.10", 70);
  return {{"short texts", curto, 1, false},
          {"long texts", longo, 1, true},
          {"short texts, long query", nao_cabe, 2, true}};
}

}  // namespace qvconsulta::teste

#endif  // QVCONSULTA_TESTS_SUPPORT_FORMASDEESCRITA_H_
