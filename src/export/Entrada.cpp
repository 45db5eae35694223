// The loader's entry into the module: attach and detach.
#include "QvConsulta.h"

#ifdef _WIN32
#include <windows.h>

#include "RegistroFios.h"

// libstdc++'s own release of the buffer it keeps for exceptions thrown when
// memory runs out (the entry point valgrind calls at exit); linked statically,
// each loaded instance of the module has one, which nothing else frees.
namespace __gnu_cxx {
void __freeres() noexcept;  // NOLINT(bugprone-reserved-identifier): libstdc++'s name
}

namespace {
bool anexado = false;
}

// A host may load and unload the module any number of times: whatever an
// instance takes (the thread storage, borlndmm's heap reference, the run-time's
// buffer) is given back at unload. Not when the process ends (`reservado` not
// null): the system takes everything back then, and a lock held by a thread
// it already stopped must not stall the exit.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD motivo, LPVOID reservado) {
  switch (motivo) {
    case DLL_PROCESS_ATTACH:
      if (!qvconsulta::borda::AbrirRegistrosFios()) return FALSE;
      qvconsulta::borda::Anexar();
      anexado = true;
      return TRUE;
    case DLL_THREAD_DETACH: qvconsulta::borda::EncerrarFio(); return TRUE;
    case DLL_PROCESS_DETACH:
      // Also called after an attach that failed.
      if (!anexado) return TRUE;
      anexado = false;
      qvconsulta::borda::Desanexar();
      if (reservado == nullptr) {
        qvconsulta::borda::FecharRegistrosFios();
        __gnu_cxx::__freeres();
      }
      return TRUE;
    default: return TRUE;
  }
}
#else
namespace {
__attribute__((constructor)) void AoCarregar() { qvconsulta::borda::Anexar(); }
__attribute__((destructor)) void AoDescarregar() { qvconsulta::borda::Desanexar(); }
}  // namespace
#endif
