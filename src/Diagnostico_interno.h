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
// values of a mapped record: values that no branch reads, key lists that
// make a comparison the database rejects, forms of the query that do other
// than the text suggests.
void VerificarParametros(const TConsultaGeralPar& par, std::vector<Aviso>& avisos);

}  // namespace qvconsulta::detalhe

#endif  // QVCONSULTA_SRC_DIAGNOSTICO_INTERNO_H_
