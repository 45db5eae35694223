// Replaces every form of the global operator new and delete of the program.
#include "Alocacoes.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace qvconsulta::teste {
namespace {

// Sends every replaced operator through Alocar and Liberar, which keep one count of live blocks
// for the whole program. RecusarAlocacao arms a countdown that Alocar consults, through Recusar,
// before it touches the heap. A refusal then comes out as a null pointer from the nothrow forms
// and as std::bad_alloc from the others.
std::atomic<long> vivas{0};
// Counts down to the refused request (1: the next one). Counting down is not
// one atomic step: refusals are for tests that allocate on one thread.
std::atomic<long> ate_recusar{0};
std::atomic<bool> recusar_sempre{false};
std::atomic<long> recusadas{0};

// With the countdown at 3, two requests pass (3 to 2, 2 to 1) and the third finds 1 and is
// refused. Zero means disarmed.
bool Recusar() noexcept {
  long n = ate_recusar.load(std::memory_order_relaxed);
  if (n <= 0) return false;
  if (n == 1) {
    // Storing 0 disarms after a single refusal; leaving the 1 in place refuses each later request
    // too.
    if (!recusar_sempre.load(std::memory_order_relaxed))
      ate_recusar.store(0, std::memory_order_relaxed);
    recusadas.fetch_add(1, std::memory_order_relaxed);
    return true;
  }
  ate_recusar.store(n - 1, std::memory_order_relaxed);
  return false;
}

void* Alocar(std::size_t n, std::size_t alinhamento) noexcept {
  if (Recusar()) return nullptr;
  // malloc(0) may return null, which the callers would take for a failed allocation.
  if (n == 0) n = 1;
  void* p;
  if (alinhamento <= alignof(std::max_align_t)) {
    p = std::malloc(n);
  } else {
    // aligned_alloc wants a size that is a multiple of the alignment: 40 bytes at alignment 32
    // become 64.
    n = (n + alinhamento - 1) / alinhamento * alinhamento;
#ifdef _WIN32
    p = _aligned_malloc(n, alinhamento);
#else
    p = std::aligned_alloc(alinhamento, n);
#endif
  }
  // Only blocks really obtained count, so a refused request needs no matching delete.
  if (p != nullptr) vivas.fetch_add(1, std::memory_order_relaxed);
  return p;
}

// The alignment must be the one the block was allocated with: on Windows it decides between
// _aligned_free and free, which do not accept each other's blocks. Null returns before the count
// changes, as deleting null is allowed.
void Liberar(void* p, std::size_t alinhamento) noexcept {
  if (p == nullptr) return;
  vivas.fetch_sub(1, std::memory_order_relaxed);
#ifdef _WIN32
  if (alinhamento > alignof(std::max_align_t)) {
    _aligned_free(p);
    return;
  }
#else
  (void)alinhamento;
#endif
  std::free(p);
}

void* AlocarOuLancar(std::size_t n, std::size_t alinhamento) {
  void* p = Alocar(n, alinhamento);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

// Stands for the forms without an align_val_t; being the limit Alocar tests against, it leads them
// to plain malloc.
constexpr std::size_t kComum = alignof(std::max_align_t);

}  // namespace

long AlocacoesVivas() noexcept { return vivas.load(std::memory_order_relaxed); }

// Also restarts the count of refusals, while the count of live blocks runs on. A negative k is
// stored as 0.
void RecusarAlocacao(long k, bool dai_em_diante) noexcept {
  recusar_sempre.store(dai_em_diante, std::memory_order_relaxed);
  recusadas.store(0, std::memory_order_relaxed);
  ate_recusar.store(k > 0 ? k : 0, std::memory_order_relaxed);
}

long AlocacoesRecusadas() noexcept { return recusadas.load(std::memory_order_relaxed); }

}  // namespace qvconsulta::teste

using qvconsulta::teste::AlocarOuLancar;
using qvconsulta::teste::Liberar;

void* operator new(std::size_t n) { return AlocarOuLancar(n, qvconsulta::teste::kComum); }
void* operator new[](std::size_t n) { return AlocarOuLancar(n, qvconsulta::teste::kComum); }
void* operator new(std::size_t n, std::align_val_t a) {
  return AlocarOuLancar(n, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t n, std::align_val_t a) {
  return AlocarOuLancar(n, static_cast<std::size_t>(a));
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  return qvconsulta::teste::Alocar(n, qvconsulta::teste::kComum);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  return qvconsulta::teste::Alocar(n, qvconsulta::teste::kComum);
}
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return qvconsulta::teste::Alocar(n, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return qvconsulta::teste::Alocar(n, static_cast<std::size_t>(a));
}

void operator delete(void* p) noexcept { Liberar(p, qvconsulta::teste::kComum); }
void operator delete[](void* p) noexcept { Liberar(p, qvconsulta::teste::kComum); }
// The sized forms drop the size, since freeing depends on the alignment alone.
void operator delete(void* p, std::size_t) noexcept { Liberar(p, qvconsulta::teste::kComum); }
void operator delete[](void* p, std::size_t) noexcept { Liberar(p, qvconsulta::teste::kComum); }
void operator delete(void* p, std::align_val_t a) noexcept {
  Liberar(p, static_cast<std::size_t>(a));
}
void operator delete[](void* p, std::align_val_t a) noexcept {
  Liberar(p, static_cast<std::size_t>(a));
}
void operator delete(void* p, std::size_t, std::align_val_t a) noexcept {
  Liberar(p, static_cast<std::size_t>(a));
}
void operator delete[](void* p, std::size_t, std::align_val_t a) noexcept {
  Liberar(p, static_cast<std::size_t>(a));
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  Liberar(p, qvconsulta::teste::kComum);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  Liberar(p, qvconsulta::teste::kComum);
}
void operator delete(void* p, std::align_val_t a, const std::nothrow_t&) noexcept {
  Liberar(p, static_cast<std::size_t>(a));
}
void operator delete[](void* p, std::align_val_t a, const std::nothrow_t&) noexcept {
  Liberar(p, static_cast<std::size_t>(a));
}
