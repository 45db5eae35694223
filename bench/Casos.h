// The parameter texts the benchmarks run on.
#ifndef QVCONSULTA_BENCH_CASOS_H_
#define QVCONSULTA_BENCH_CASOS_H_

#include <cstddef>
#include <string>
#include <vector>

#include "qvconsulta/uClassesCompartilhadas.h"

namespace qvconsulta::bancada {

struct Caso {
  std::string nome;
  std::u16string json;
};

// The calls a host makes every month: "mensal" is tests/golden/mensal.json (every
// branch, with company, department and team lists); "sem_flags" is the same
// text with every flag off (the three branches that are always present);
// "db2" is tests/golden/db2.json (the vehicle branch's DB2 form).
std::vector<Caso> CasosChamada();
// Every parameter text of tests/golden, by its name ("basico", "mensal"...),
// in the order of the names.
std::vector<Caso> CasosGolden();

// A list of `n` company.branch keys, all of the same width ("123.45"), so
// that the work per key does not change with `n`.
std::u16string ListaChaves(std::size_t n);
// The same keys quoted, each holding blanks, a comma and doubled quotes
// ("123.'A ""45"", B'"), for the reader's quoted items.
std::u16string ListaChavesAspas(std::size_t n);

// "sem_flags" with ListaChaves(n) as its company/branch list.
std::u16string JsonComChaves(std::size_t n);
// "mensal" with a period fragment of `n` code units.
std::u16string JsonComPeriodo(std::size_t n);

// Texts whose diagnosis has more to say than their composition: "nome_longo"
// is "mensal" with one unknown member whose name has `comprimento` code units;
// "desconhecidos" is "mensal" with `membros` unknown members, their names all
// of one width and close in length to several fields' ("Extra0000012").
std::vector<Caso> CasosDiagnostico(std::size_t comprimento, std::size_t membros);

}  // namespace qvconsulta::bancada

#endif  // QVCONSULTA_BENCH_CASOS_H_
