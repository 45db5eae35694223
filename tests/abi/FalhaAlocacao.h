// A replaced global operator new for the test programs: counts allocations,
// fails the k-th one on request (std::bad_alloc), and can hold the k-th one
// until released, so a test can look at the process in the middle of a call.
// On Linux it also serves the C++ code of a loaded module (the module takes
// operator new from the process); a Windows DLL carries its own.
#ifndef QVCONSULTA_TESTS_ABI_FALHAALOCACAO_H_
#define QVCONSULTA_TESTS_ABI_FALHAALOCACAO_H_

namespace falha_alocacao {

// The k-th allocation from now throws std::bad_alloc; with `persistente`
// every later one throws too. k <= 0 stops failing.
void Falhar(long k, bool persistente);

// Allocations through operator new so far, failed ones included.
long Alocacoes();
// Allocations through operator new not yet deleted.
long Vivas();

// The k-th allocation from now waits inside operator new until Soltar().
void Segurar(long k);
// Waits until the held allocation is waiting, or `terminou` returns true;
// says whether one is held.
bool EsperarSegurada(bool (*terminou)());
void Soltar();

}  // namespace falha_alocacao

#endif  // QVCONSULTA_TESTS_ABI_FALHAALOCACAO_H_
