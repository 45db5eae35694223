// The module's memory manager: borlndmm's entry points, through which every
// boundary string is allocated and freed, so that a host allocating through
// the same library can free what the module hands out and the other way round.
#ifndef QVCONSULTA_EXPORT_GERENCIADORMEMORIA_H_
#define QVCONSULTA_EXPORT_GERENCIADORMEMORIA_H_

#include <cstddef>
#include <cstdint>
#include <new>

namespace qvconsulta::borda {

#if defined(_WIN32) && defined(__i386__)
// borlndmm's register convention: EAX, EDX, ECX, result in EAX; regparm(3)
// matches it for these entry points, which take at most two arguments.
#define QVCONSULTA_BORLNDMM_CONV __attribute__((regparm(3)))
#else
#define QVCONSULTA_BORLNDMM_CONV
#endif

// The six entry points of an installed memory manager.
struct TGerenciadorMemoria {
  void*(QVCONSULTA_BORLNDMM_CONV* GetMem)(std::intptr_t tamanho);
  // 0 when the block was released.
  int(QVCONSULTA_BORLNDMM_CONV* FreeMem)(void* bloco);
  void*(QVCONSULTA_BORLNDMM_CONV* ReallocMem)(void* bloco, std::intptr_t tamanho);
  void*(QVCONSULTA_BORLNDMM_CONV* AllocMem)(std::intptr_t tamanho);
  bool(QVCONSULTA_BORLNDMM_CONV* RegisterExpectedMemoryLeak)(void* bloco);
  bool(QVCONSULTA_BORLNDMM_CONV* UnregisterExpectedMemoryLeak)(void* bloco);
};

// Looks an entry point of the loaded borlndmm up by its exported name; null
// when borlndmm does not export it.
using ProcurarEntrada = void* (*)(const char* nome);

// The manager to install: the three required entry points are load-time
// imports of the module (it does not load without them); the zero-filled
// allocation and the two leak registrations come from `procurar`, and where
// borlndmm lacks them, allocation followed by zero fill and entry points that
// do nothing and answer false take their place.
TGerenciadorMemoria MontarGerenciador(ProcurarEntrada procurar);

// Installs the manager at attach (after HeapAddRef, if exported) and calls
// HeapRelease, if exported, at detach. Both run on the loader's thread, when
// no call is running.
void InstalarGerenciador();
void DesinstalarGerenciador();

// The one allocation wrapper every block goes through. A refusal becomes
// ESemMemoria (a std::bad_alloc), so it passes to the caller like any other
// exhaustion of memory.
void* ObterMemoria(std::size_t tamanho);
// Resizes a block of ObterMemoria's, which may move; throws ESemMemoria,
// the block left as it was, when the manager refuses.
void* RedimensionarMemoria(void* bloco, std::size_t tamanho);
// Hands a block back; throws EPonteiroInvalido when the manager refuses it.
void LiberarMemoria(void* bloco);
// As LiberarMemoria, for destructors: a refusal cannot be reported there.
void LiberarMemoriaSemFalha(void* bloco) noexcept;

// The memory manager refused an allocation, or a block would be larger than
// the layout can describe.
class ESemMemoria : public std::bad_alloc {
 public:
  ESemMemoria() noexcept = default;
  // `mensagem` is a string literal: it must outlive the exception.
  explicit ESemMemoria(const char* mensagem) noexcept : mensagem_(mensagem) {}
  const char* what() const noexcept override { return mensagem_; }

 private:
  const char* mensagem_ = "Out of memory";
};

// The memory manager refused to free a block: the pointer was not one of its
// live blocks.
class EPonteiroInvalido : public std::exception {
 public:
  const char* what() const noexcept override { return "Invalid pointer operation"; }
};

}  // namespace qvconsulta::borda

#endif  // QVCONSULTA_EXPORT_GERENCIADORMEMORIA_H_
