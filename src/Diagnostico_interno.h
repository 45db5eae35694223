// The diagnosis' parts: its checks of the record, and what its messages share.
#ifndef QVCONSULTA_SRC_DIAGNOSTICO_INTERNO_H_
#define QVCONSULTA_SRC_DIAGNOSTICO_INTERNO_H_

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "qvconsulta/Diagnostico.h"

namespace qvconsulta::detalhe {

// The pieces joined, reserved once.
std::u16string Juntar(std::initializer_list<std::u16string_view> pecas);

char16_t Minuscula(char16_t c);
bool IguaisSemCaixa(std::u16string_view a, std::u16string_view b);

// Appends, in the order of the fields they are about, the findings about the
// values of a mapped record that take knowledge of SQL and of the databases:
// key lists that make a comparison the database rejects or that selects
// nothing, forms of the query that do other than the text suggests.
void VerificarParametros(const TConsultaGeralPar& par, std::vector<Aviso>& avisos);

// Appends a note for each field given a value that has no effect on
// `consulta`, the query composed from `par` with its provenance, unless a
// finding in `avisos` says why already (ExplicaSemEfeito): what the note says comes from
// composing the query again, not from rules about the branches.
void AnotarSemEfeito(const TConsultaGeralPar& par, const ConsultaRastreada& consulta,
                     std::vector<Aviso>& avisos);

}  // namespace qvconsulta::detalhe

#endif  // QVCONSULTA_SRC_DIAGNOSTICO_INTERNO_H_
