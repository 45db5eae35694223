// Per-thread storage the module owns (Windows): one TLS index taken at attach
// and given back at detach, and one record for each thread that needs one,
// released when the thread ends or at detach. Nothing is left behind when the
// module is unloaded, however many times a host loads it again.
//
// The record holds the failure message of the thread's last call and the
// values of the thread keys (the POSIX shape, for the run-time libraries:
// FiosPosix.cpp).
#ifndef QVCONSULTA_EXPORT_REGISTROFIOS_H_
#define QVCONSULTA_EXPORT_REGISTROFIOS_H_

#include <cstddef>

namespace qvconsulta::borda {

// The room for a failure message, terminator included.
inline constexpr std::size_t kTamanhoMensagem = 256;

// Attach: takes the TLS index; false (nothing taken) when none is left.
bool AbrirRegistrosFios() noexcept;
// Detach: every record's key values go to their destructors, every record is
// freed and the index is given back. Afterwards no record can be made.
void FecharRegistrosFios() noexcept;
// Thread detach: the same for the calling thread's record, if it has one.
void EncerrarFio() noexcept;

// The calling thread's message room (kTamanhoMensagem bytes), valid until the
// thread ends or the module is detached; null when no record can be made
// (memory ran out, or the storage is not open).
char* MensagemDoFio() noexcept;

// Thread keys, as POSIX's: keys are never deleted, there are at most four,
// and each thread's values start null. The functions answer 0 or an errno
// code (EAGAIN: no key left; EINVAL: no such key; ENOMEM: no record).
int CriarChaveFio(unsigned* chave, void (*destrutor)(void*)) noexcept;
void* ValorChaveFio(unsigned chave) noexcept;
int FixarValorChaveFio(unsigned chave, const void* valor) noexcept;

}  // namespace qvconsulta::borda

#endif  // QVCONSULTA_EXPORT_REGISTROFIOS_H_
