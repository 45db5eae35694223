// A counting replacement of the global operator new and delete, over malloc.
// The counters are per thread, so counting costs no shared cache line and the
// threaded benchmarks measure the library, not the counter.
#include "ContagemAlocacoes.h"

#include <malloc.h>

#include <cstddef>
#include <cstdlib>
#include <new>

namespace qvconsulta::bancada {
namespace {

struct Contadores {
  std::uint64_t alocacoes;
  std::uint64_t bytes;
  std::int64_t vivos;  // may go below zero: a block freed here that another thread allocated
  std::int64_t pico;
  std::int64_t base;  // `vivos` at the last ReiniciarPico()
};

// Zero-initialised and trivial: usable from the first allocation of a thread
// to its last, with no constructor or destructor of its own.
thread_local Contadores contadores;

void* Contar(void* p, std::size_t n) {
  if (p == nullptr) return nullptr;
  Contadores& c = contadores;
  ++c.alocacoes;
  c.bytes += n;
  c.vivos += static_cast<std::int64_t>(malloc_usable_size(p));
  if (c.vivos > c.pico) c.pico = c.vivos;
  return p;
}

void* Alocar(std::size_t n) { return Contar(std::malloc(n == 0 ? 1 : n), n); }

void* AlocarAlinhado(std::size_t n, std::align_val_t alinhamento) {
  void* p = nullptr;
  std::size_t a = static_cast<std::size_t>(alinhamento);
  if (a < sizeof(void*)) a = sizeof(void*);
  if (posix_memalign(&p, a, n == 0 ? 1 : n) != 0) return nullptr;
  return Contar(p, n);
}

void Liberar(void* p) noexcept {
  if (p == nullptr) return;
  contadores.vivos -= static_cast<std::int64_t>(malloc_usable_size(p));
  std::free(p);
}

}  // namespace

ContagemAlocacoes AlocacoesDestaThread() noexcept {
  return {contadores.alocacoes, contadores.bytes};
}

void ReiniciarPico() noexcept {
  contadores.base = contadores.vivos;
  contadores.pico = contadores.vivos;
}

std::int64_t PicoDesdeReinicio() noexcept { return contadores.pico - contadores.base; }

}  // namespace qvconsulta::bancada

using qvconsulta::bancada::Alocar;
using qvconsulta::bancada::AlocarAlinhado;
using qvconsulta::bancada::Liberar;

void* operator new(std::size_t n) {
  if (void* p = Alocar(n)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
  if (void* p = Alocar(n)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return Alocar(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return Alocar(n); }
void* operator new(std::size_t n, std::align_val_t a) {
  if (void* p = AlocarAlinhado(n, a)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n, std::align_val_t a) {
  if (void* p = AlocarAlinhado(n, a)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return AlocarAlinhado(n, a);
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return AlocarAlinhado(n, a);
}

void operator delete(void* p) noexcept { Liberar(p); }
void operator delete[](void* p) noexcept { Liberar(p); }
void operator delete(void* p, std::size_t) noexcept { Liberar(p); }
void operator delete[](void* p, std::size_t) noexcept { Liberar(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Liberar(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Liberar(p); }
void operator delete(void* p, std::align_val_t) noexcept { Liberar(p); }
void operator delete[](void* p, std::align_val_t) noexcept { Liberar(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { Liberar(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { Liberar(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { Liberar(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { Liberar(p); }
