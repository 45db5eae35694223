// Binding to borlndmm and the allocation wrapper over it.
#include "GerenciadorMemoria.h"

#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

// The required entry points, imported at load time. On Windows the import
// library made from borlndmm.def maps these names onto borlndmm's own; on
// Linux the stand-in exports them under these plain names.
extern "C" {
void* QVCONSULTA_BORLNDMM_CONV Borlndmm_SysGetMem(std::intptr_t tamanho);
int QVCONSULTA_BORLNDMM_CONV Borlndmm_SysFreeMem(void* bloco);
void* QVCONSULTA_BORLNDMM_CONV Borlndmm_SysReallocMem(void* bloco, std::intptr_t tamanho);
}

namespace qvconsulta::borda {
namespace {

#ifdef _WIN32
constexpr char kHeapAddRef[] = "@Borlndmm@HeapAddRef$qqrv";
constexpr char kHeapRelease[] = "@Borlndmm@HeapRelease$qqrv";
constexpr char kAllocMem[] = "@Borlndmm@SysAllocMem$qqri";
constexpr char kRegisterLeak[] = "@Borlndmm@SysRegisterExpectedMemoryLeak$qqrpi";
constexpr char kUnregisterLeak[] = "@Borlndmm@SysUnregisterExpectedMemoryLeak$qqrpi";
#else
constexpr char kHeapAddRef[] = "Borlndmm_HeapAddRef";
constexpr char kHeapRelease[] = "Borlndmm_HeapRelease";
constexpr char kAllocMem[] = "Borlndmm_SysAllocMem";
constexpr char kRegisterLeak[] = "Borlndmm_SysRegisterExpectedMemoryLeak";
constexpr char kUnregisterLeak[] = "Borlndmm_SysUnregisterExpectedMemoryLeak";
#endif

using HeapRef = void(QVCONSULTA_BORLNDMM_CONV*)();

void* QVCONSULTA_BORLNDMM_CONV AlocarEZerar(std::intptr_t tamanho);

bool QVCONSULTA_BORLNDMM_CONV NaoRegistrar(void*) { return false; }

// Usable from the start: the imports need no binding, and until attach the
// optional entry points are the fallbacks.
TGerenciadorMemoria gerenciador = {Borlndmm_SysGetMem, Borlndmm_SysFreeMem, Borlndmm_SysReallocMem,
                                   AlocarEZerar,       NaoRegistrar,        NaoRegistrar};

void* QVCONSULTA_BORLNDMM_CONV AlocarEZerar(std::intptr_t tamanho) {
  void* bloco = gerenciador.GetMem(tamanho);
  if (bloco != nullptr) std::memset(bloco, 0, static_cast<std::size_t>(tamanho));
  return bloco;
}

#ifdef _WIN32
void* ProcurarNoBorlndmm(const char* nome) {
  // borlndmm is loaded already: the module imports from it.
  HMODULE biblioteca = GetModuleHandleW(L"borlndmm.dll");
  if (biblioteca == nullptr) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(biblioteca, nome));
}
#else
void* ProcurarNoBorlndmm(const char* nome) {
  // RTLD_NOLOAD finds the library the module was linked against without
  // loading anything; the handle is dropped again at once, the module's own
  // dependency keeps the library loaded.
  void* biblioteca = dlopen("libborlndmm.so", RTLD_NOW | RTLD_NOLOAD);
  if (biblioteca == nullptr) return nullptr;
  void* entrada = dlsym(biblioteca, nome);
  dlclose(biblioteca);
  return entrada;
}
#endif

void ChamarSeExportada(const char* nome) {
  if (void* entrada = ProcurarNoBorlndmm(nome)) reinterpret_cast<HeapRef>(entrada)();
}

}  // namespace

TGerenciadorMemoria MontarGerenciador(ProcurarEntrada procurar) {
  TGerenciadorMemoria m = {Borlndmm_SysGetMem, Borlndmm_SysFreeMem, Borlndmm_SysReallocMem,
                           AlocarEZerar,       NaoRegistrar,        NaoRegistrar};
  if (void* p = procurar(kAllocMem)) m.AllocMem = reinterpret_cast<decltype(m.AllocMem)>(p);
  if (void* p = procurar(kRegisterLeak)) {
    m.RegisterExpectedMemoryLeak = reinterpret_cast<decltype(m.RegisterExpectedMemoryLeak)>(p);
  }
  if (void* p = procurar(kUnregisterLeak)) {
    m.UnregisterExpectedMemoryLeak = reinterpret_cast<decltype(m.UnregisterExpectedMemoryLeak)>(p);
  }
  return m;
}

void InstalarGerenciador() {
  ChamarSeExportada(kHeapAddRef);
  gerenciador = MontarGerenciador(ProcurarNoBorlndmm);
}

void DesinstalarGerenciador() { ChamarSeExportada(kHeapRelease); }

void* ObterMemoria(std::size_t tamanho) {
  if (tamanho > static_cast<std::size_t>(INTPTR_MAX)) throw ESemMemoria();
  void* bloco = gerenciador.GetMem(static_cast<std::intptr_t>(tamanho));
  if (bloco == nullptr) throw ESemMemoria();
  return bloco;
}

void* RedimensionarMemoria(void* bloco, std::size_t tamanho) {
  if (tamanho > static_cast<std::size_t>(INTPTR_MAX)) throw ESemMemoria();
  void* novo = gerenciador.ReallocMem(bloco, static_cast<std::intptr_t>(tamanho));
  if (novo == nullptr) throw ESemMemoria();
  return novo;
}

void LiberarMemoria(void* bloco) {
  if (gerenciador.FreeMem(bloco) != 0) throw EPonteiroInvalido();
}

void LiberarMemoriaSemFalha(void* bloco) noexcept { gerenciador.FreeMem(bloco); }

}  // namespace qvconsulta::borda
