// The naive baseline composer of the benchmarks.
#ifndef QVCONSULTA_BENCH_COMPOSICAOINGENUA_H_
#define QVCONSULTA_BENCH_COMPOSICAOINGENUA_H_

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "qvconsulta/uClassesCompartilhadas.h"

namespace qvconsulta::bancada {

// The items of a key-tuple list, each copied out. Every code unit is one step
// of the scanner (combining marks are not stepped over with their base), which
// is all the benchmarked lists need.
std::vector<std::u16string> DividirListaIngenua(const std::u16string& lista);

// MontarFiltroChaves, built as its own text and rewriting each item with the
// part not yet used, column by column.
std::u16string MontarFiltroChavesIngenuo(std::span<const std::u16string_view> colunas,
                                         const std::u16string& lista);

// The whole query, one `+=` at a time.
std::u16string ComporConsultaIngenua(const TConsultaGeralPar& par);

}  // namespace qvconsulta::bancada

#endif  // QVCONSULTA_BENCH_COMPOSICAOINGENUA_H_
