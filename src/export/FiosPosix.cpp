// The POSIX thread functions the static run-time libraries call (libgcc's
// unwinder and thread-local variables, libstdc++'s exception allocator),
// defined by the module over state of its own. The MinGW pthread library they
// would otherwise bring takes a TLS index and, for each thread that calls in,
// a record with two handles, and gives none of it back when the module is
// unloaded. Here a mutex and a once flag live in their own word and hold
// nothing else, and thread keys live in the module's thread records, all
// released at detach (RegistroFios.h).
//
// Only what those libraries call is defined. A call of any other pthread
// function would bring the pthread library back and with it a second
// definition of these: the link fails rather than the module leaking again.
#include <pthread.h>
#include <windows.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

#include "RegistroFios.h"

namespace {

// Threads that wait for a mutex or a once flag sleep here, whichever they
// wait for; both are held for short spans, by the run-time only.
SRWLOCK espera = SRWLOCK_INIT;
CONDITION_VARIABLE acordar = CONDITION_VARIABLE_INIT;

void AcordarTodos() noexcept {
  AcquireSRWLockExclusive(&espera);
  WakeAllConditionVariable(&acordar);
  ReleaseSRWLockExclusive(&espera);
}

// A mutex's word: free (0, or the static initializer), held, or held with
// threads that may be waiting.
constexpr std::intptr_t kLivre = 0;
constexpr std::intptr_t kPresa = 1;
constexpr std::intptr_t kDisputada = 2;

bool Livre(std::intptr_t v) noexcept { return v == kLivre || v == PTHREAD_MUTEX_INITIALIZER; }

// A once flag: PTHREAD_ONCE_INIT, running, or done.
constexpr long kEmCurso = 1;
constexpr long kFeito = 2;

}  // namespace

extern "C" {

int pthread_mutex_init(pthread_mutex_t* m, const pthread_mutexattr_t* a) {
  // Attributes are made by functions this module does not define.
  if (a != nullptr) return EINVAL;
  std::atomic_ref<std::intptr_t>(*m).store(kLivre, std::memory_order_release);
  return 0;
}

int pthread_mutex_destroy(pthread_mutex_t* m) {
  return Livre(std::atomic_ref<std::intptr_t>(*m).load(std::memory_order_acquire)) ? 0 : EBUSY;
}

int pthread_mutex_lock(pthread_mutex_t* m) {
  std::atomic_ref<std::intptr_t> palavra(*m);
  std::intptr_t v = palavra.load(std::memory_order_relaxed);
  if (Livre(v) && palavra.compare_exchange_strong(v, kPresa, std::memory_order_acquire)) return 0;
  AcquireSRWLockExclusive(&espera);
  int resultado = 0;
  for (;;) {
    v = palavra.load(std::memory_order_relaxed);
    if (Livre(v)) {
      // Others may still be waiting: whoever takes it here leaves it marked.
      if (palavra.compare_exchange_strong(v, kDisputada, std::memory_order_acquire)) break;
    } else if (v == kPresa) {
      palavra.compare_exchange_strong(v, kDisputada, std::memory_order_relaxed);
    } else if (v == kDisputada) {
      // The holder wakes the sleepers after it frees the word, and it takes
      // this lock to do so, which the sleep gives up atomically.
      SleepConditionVariableSRW(&acordar, &espera, INFINITE, 0);
    } else {
      // A recursive or error-checking initializer: no such mutex here.
      resultado = EINVAL;
      break;
    }
  }
  ReleaseSRWLockExclusive(&espera);
  return resultado;
}

int pthread_mutex_unlock(pthread_mutex_t* m) {
  if (std::atomic_ref<std::intptr_t>(*m).exchange(kLivre, std::memory_order_release) ==
      kDisputada) {
    AcordarTodos();
  }
  return 0;
}

int pthread_once(pthread_once_t* o, void (*func)(void)) {
  std::atomic_ref<long> estado(*o);
  long v = estado.load(std::memory_order_acquire);
  if (v == kFeito) return 0;
  v = PTHREAD_ONCE_INIT;
  if (estado.compare_exchange_strong(v, kEmCurso, std::memory_order_acquire)) {
    func();
    estado.store(kFeito, std::memory_order_release);
    AcordarTodos();
    return 0;
  }
  AcquireSRWLockExclusive(&espera);
  while (estado.load(std::memory_order_acquire) != kFeito) {
    SleepConditionVariableSRW(&acordar, &espera, INFINITE, 0);
  }
  ReleaseSRWLockExclusive(&espera);
  return 0;
}

int pthread_key_create(pthread_key_t* chave, void (*destrutor)(void*)) {
  return qvconsulta::borda::CriarChaveFio(chave, destrutor);
}

void* pthread_getspecific(pthread_key_t chave) { return qvconsulta::borda::ValorChaveFio(chave); }

int pthread_setspecific(pthread_key_t chave, const void* valor) {
  return qvconsulta::borda::FixarValorChaveFio(chave, valor);
}

}  // extern "C"
