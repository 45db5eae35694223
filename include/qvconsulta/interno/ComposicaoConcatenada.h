// Internal to this repository, not installed: the query and the key-list
// filter composed the straightforward way, every piece appended to a
// std::u16string in turn, with no counting pass and no room reserved (the
// text grows as repeated appends grow it). The same branch builders and
// filter pieces write them, so they are the texts ComporConsulta and
// MontarFiltroChaves write; the benchmarks measure the library against them.
#ifndef QVCONSULTA_INTERNO_COMPOSICAOCONCATENADA_H_
#define QVCONSULTA_INTERNO_COMPOSICAOCONCATENADA_H_

#include <initializer_list>
#include <string>
#include <string_view>

#include "qvconsulta/uClassesCompartilhadas.h"

namespace qvconsulta::detalhe {

// The text of ComporConsulta(par).
std::u16string ComporConcatenando(const TConsultaGeralPar& par);

// The text of MontarFiltroChaves(colunas, lista).
std::u16string MontarFiltroChavesConcatenando(std::initializer_list<std::u16string_view> colunas,
                                              std::u16string_view lista);

}  // namespace qvconsulta::detalhe

#endif  // QVCONSULTA_INTERNO_COMPOSICAOCONCATENADA_H_
