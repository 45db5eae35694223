// Per-thread records over one TLS index of the module's own.
#include "RegistroFios.h"

#include <windows.h>

#include <atomic>
#include <cerrno>

namespace qvconsulta::borda {
namespace {

constexpr unsigned kChaves = 4;
// Destructors that set values again get this many rounds, as POSIX's
// PTHREAD_DESTRUCTOR_ITERATIONS.
constexpr int kRodadasDestrutores = 4;

struct RegistroFio {
  RegistroFio* anterior;
  RegistroFio* proximo;
  void* valores[kChaves];
  char mensagem[kTamanhoMensagem];
};

DWORD indice = TLS_OUT_OF_INDEXES;

// Guards the list of records and the key count. An SRW lock needs neither
// initialisation nor release, so the keys work before attach too.
SRWLOCK trava = SRWLOCK_INIT;
RegistroFio* registros = nullptr;
unsigned chaves = 0;
std::atomic<void (*)(void*)> destrutores[kChaves];

void Ligar(RegistroFio* r) noexcept {
  AcquireSRWLockExclusive(&trava);
  r->proximo = registros;
  if (registros != nullptr) registros->anterior = r;
  registros = r;
  ReleaseSRWLockExclusive(&trava);
}

void Desligar(RegistroFio* r) noexcept {
  AcquireSRWLockExclusive(&trava);
  if (r->anterior != nullptr) r->anterior->proximo = r->proximo;
  if (r->proximo != nullptr) r->proximo->anterior = r->anterior;
  if (registros == r) registros = r->proximo;
  ReleaseSRWLockExclusive(&trava);
}

// The calling thread's record; with `criar`, made when it has none. The
// thread's last error is kept: the run-time's thread-local variables are read
// in the middle of code that may look at it next.
RegistroFio* RegistroAtual(bool criar) noexcept {
  if (indice == TLS_OUT_OF_INDEXES) return nullptr;
  const DWORD erro = GetLastError();
  auto* r = static_cast<RegistroFio*>(TlsGetValue(indice));
  if (r == nullptr && criar) {
    // From the process heap, not from operator new: a failure's message must
    // not depend on the allocator that may have just failed.
    r = static_cast<RegistroFio*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof *r));
    if (r != nullptr && TlsSetValue(indice, r) == 0) {
      HeapFree(GetProcessHeap(), 0, r);
      r = nullptr;
    }
    if (r != nullptr) Ligar(r);
  }
  SetLastError(erro);
  return r;
}

// Hands a record's values to their destructors; says whether it called any.
bool ChamarDestrutores(RegistroFio* r) noexcept {
  bool chamou = false;
  for (unsigned k = 0; k < kChaves; ++k) {
    void* valor = r->valores[k];
    void (*destrutor)(void*) = destrutores[k].load(std::memory_order_acquire);
    if (valor == nullptr || destrutor == nullptr) continue;
    r->valores[k] = nullptr;
    destrutor(valor);
    chamou = true;
  }
  return chamou;
}

}  // namespace

bool AbrirRegistrosFios() noexcept {
  indice = TlsAlloc();
  return indice != TLS_OUT_OF_INDEXES;
}

void FecharRegistrosFios() noexcept {
  if (indice == TLS_OUT_OF_INDEXES) return;
  // A destructor may set a value again, in any record: each round goes over
  // all of them.
  for (int rodada = 0; rodada < kRodadasDestrutores; ++rodada) {
    bool chamou = false;
    for (RegistroFio* r = registros; r != nullptr; r = r->proximo) chamou |= ChamarDestrutores(r);
    if (!chamou) break;
  }
  TlsFree(indice);
  indice = TLS_OUT_OF_INDEXES;
  AcquireSRWLockExclusive(&trava);
  RegistroFio* r = registros;
  registros = nullptr;
  ReleaseSRWLockExclusive(&trava);
  while (r != nullptr) {
    RegistroFio* proximo = r->proximo;
    HeapFree(GetProcessHeap(), 0, r);
    r = proximo;
  }
}

void EncerrarFio() noexcept {
  RegistroFio* r = RegistroAtual(false);
  if (r == nullptr) return;
  // The record stays the thread's while its destructors run, so that a value
  // they set is seen by the next round.
  int rodada = 0;
  while (rodada++ < kRodadasDestrutores && ChamarDestrutores(r)) continue;
  TlsSetValue(indice, nullptr);
  Desligar(r);
  HeapFree(GetProcessHeap(), 0, r);
}

char* MensagemDoFio() noexcept {
  RegistroFio* r = RegistroAtual(true);
  return r == nullptr ? nullptr : r->mensagem;
}

int CriarChaveFio(unsigned* chave, void (*destrutor)(void*)) noexcept {
  AcquireSRWLockExclusive(&trava);
  const unsigned k = chaves;
  if (k < kChaves) {
    destrutores[k].store(destrutor, std::memory_order_release);
    chaves = k + 1;
  }
  ReleaseSRWLockExclusive(&trava);
  if (k == kChaves) return EAGAIN;
  *chave = k;
  return 0;
}

void* ValorChaveFio(unsigned chave) noexcept {
  RegistroFio* r = chave < kChaves ? RegistroAtual(false) : nullptr;
  return r == nullptr ? nullptr : r->valores[chave];
}

int FixarValorChaveFio(unsigned chave, const void* valor) noexcept {
  if (chave >= kChaves) return EINVAL;
  RegistroFio* r = RegistroAtual(valor != nullptr);
  if (r == nullptr) return valor == nullptr ? 0 : ENOMEM;
  r->valores[chave] = const_cast<void*>(valor);
  return 0;
}

}  // namespace qvconsulta::borda
