// The replaced operator new and delete (every usual form forwards here).
#include "FalhaAlocacao.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <new>

namespace falha_alocacao {
namespace {

std::atomic<long> alocacoes{0};
std::atomic<long> vivas{0};
// Allocations left until the one that fails; 0 means that none is armed. ate_segurar counts the
// same way for the one to be held.
std::atomic<long> ate_falha{0};
std::atomic<bool> persistente_ativo{false};
std::atomic<bool> falhando{false};

std::atomic<long> ate_segurar{0};
std::mutex trava;
std::condition_variable mudou;
// This flag and `solta` are read and written only with `trava` held.
bool segurada = false;
bool solta = false;

// Counts down `contador` and says whether this was the k-th.
bool Chegou(std::atomic<long>& contador) {
  long n = contador.load();
  while (n > 0) {
    // With several threads allocating, exactly one makes the step from 1 to 0 and gets true.
    // Starting at 3, the third call is the one; after that the counter stays at 0.
    if (contador.compare_exchange_weak(n, n - 1)) return n == 1;
  }
  return false;
}

// Clears both flags on the way out, so that the next hold starts from the beginning.
void Segurando() {
  std::unique_lock<std::mutex> l(trava);
  segurada = true;
  mudou.notify_all();
  mudou.wait(l, [] { return solta; });
  segurada = false;
  solta = false;
}

void* Alocar(std::size_t tamanho) {
  alocacoes.fetch_add(1);
  // Comes before the failure checks and outside any lock on the heap, so other threads go on
  // allocating while this one waits.
  if (Chegou(ate_segurar)) Segurando();
  if (falhando.load()) throw std::bad_alloc();
  if (Chegou(ate_falha)) {
    if (persistente_ativo.load()) falhando.store(true);
    throw std::bad_alloc();
  }
  // malloc(0) may return null, which operator new must not do on success.
  void* p = std::malloc(tamanho == 0 ? 1 : tamanho);
  if (p == nullptr) throw std::bad_alloc();
  vivas.fetch_add(1);
  return p;
}

void Liberar(void* p) noexcept {
  if (p == nullptr) return;
  vivas.fetch_sub(1);
  std::free(p);
}

}  // namespace

void Falhar(long k, bool persistente) {
  // Disarms first and arms last, so that no allocation meets the new countdown with the old mode.
  ate_falha.store(0);
  falhando.store(false);
  persistente_ativo.store(persistente);
  ate_falha.store(k > 0 ? k : 0);
}

long Alocacoes() { return alocacoes.load(); }
long Vivas() { return vivas.load(); }

void Segurar(long k) { ate_segurar.store(k > 0 ? k : 0); }

bool EsperarSegurada(bool (*terminou)()) {
  std::unique_lock<std::mutex> l(trava);
  while (!segurada) {
    if (terminou()) return false;
    // The end of the call does not signal `mudou`, so `terminou` is asked again every millisecond
    // or so.
    mudou.wait_for(l, std::chrono::milliseconds(1));
  }
  return true;
}

void Soltar() {
  std::lock_guard<std::mutex> l(trava);
  solta = true;
  mudou.notify_all();
}

}  // namespace falha_alocacao

void* operator new(std::size_t tamanho) { return falha_alocacao::Alocar(tamanho); }
void* operator new[](std::size_t tamanho) { return falha_alocacao::Alocar(tamanho); }
void* operator new(std::size_t tamanho, const std::nothrow_t&) noexcept {
  try {
    return falha_alocacao::Alocar(tamanho);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t tamanho, const std::nothrow_t&) noexcept {
  return operator new(tamanho, std::nothrow);
}
void operator delete(void* p) noexcept { falha_alocacao::Liberar(p); }
void operator delete[](void* p) noexcept { falha_alocacao::Liberar(p); }
void operator delete(void* p, std::size_t) noexcept { falha_alocacao::Liberar(p); }
void operator delete[](void* p, std::size_t) noexcept { falha_alocacao::Liberar(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { falha_alocacao::Liberar(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { falha_alocacao::Liberar(p); }
