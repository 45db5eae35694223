// The copy limit: how fast this machine copies bytes with memcpy.
#ifndef QVCONSULTA_BENCH_LIMITECOPIA_H_
#define QVCONSULTA_BENCH_LIMITECOPIA_H_

#include <cstddef>
#include <span>
#include <vector>

namespace qvconsulta::bancada {

struct TaxaCopia {
  std::size_t bloco;         // bytes per memcpy
  double bytes_por_segundo;  // the best of the repetitions
};

// Copies blocks of each size back to back until `bytes_por_medida` bytes have
// moved, `repeticoes` times, and keeps each size's best rate.
std::vector<TaxaCopia> MedirCopia(std::span<const std::size_t> blocos, std::size_t bytes_por_medida,
                                  int repeticoes);

// The best rate this process has seen: a short fresh measure (about a
// millisecond) over the block sizes that copy fastest here (16 to 256 KiB),
// against every earlier one and every rate given to LembrarTaxaCopia. On
// these virtual machines one measure can come out ten times slower than the
// next, depending on the moment and on where the buffers lie, and the limit
// is the best rate the machine reaches.
double TaxaCopiaAgora();
void LembrarTaxaCopia(double bytes_por_segundo);

}  // namespace qvconsulta::bancada

#endif  // QVCONSULTA_BENCH_LIMITECOPIA_H_
