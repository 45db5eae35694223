// Heap use of the calling thread, as the benchmark program's own operator new
// sees it. Every allocation through operator new in this program (the core's,
// RapidJSON's stack, std::u16string's) is counted on the thread that makes it;
// blocks of the C heap (borlndmm's) are not.
#ifndef QVCONSULTA_BENCH_CONTAGEMALOCACOES_H_
#define QVCONSULTA_BENCH_CONTAGEMALOCACOES_H_

#include <cstdint>

namespace qvconsulta::bancada {

struct ContagemAlocacoes {
  std::uint64_t alocacoes = 0;  // calls of operator new
  std::uint64_t bytes = 0;      // bytes requested by them
};

// What this thread has allocated since it started.
ContagemAlocacoes AlocacoesDestaThread() noexcept;

// The peak of the bytes this thread holds (as malloc sizes the blocks),
// measured from the moment of the last ReiniciarPico().
void ReiniciarPico() noexcept;
std::int64_t PicoDesdeReinicio() noexcept;

}  // namespace qvconsulta::bancada

#endif  // QVCONSULTA_BENCH_CONTAGEMALOCACOES_H_
