// The global operator new of the test program, counted and made to refuse on
// demand, so that a test can see that a call left nothing allocated and that
// every refused allocation reached the caller as std::bad_alloc.
#ifndef QVCONSULTA_TESTS_ROBUSTEZ_ALOCACOES_H_
#define QVCONSULTA_TESTS_ROBUSTEZ_ALOCACOES_H_

namespace qvconsulta::teste {

// Blocks from operator new (every form) not yet deleted.
long AlocacoesVivas() noexcept;

// The k-th allocation from now is refused (the first one after this call is
// the first); with `dai_em_diante`, every later one too, until the next call.
// k <= 0 refuses nothing.
void RecusarAlocacao(long k, bool dai_em_diante) noexcept;

// Allocations refused since the last RecusarAlocacao.
long AlocacoesRecusadas() noexcept;

}  // namespace qvconsulta::teste

#endif  // QVCONSULTA_TESTS_ROBUSTEZ_ALOCACOES_H_
