// The loader's entry into the C interface's DLL (Windows). A host may load
// and unload the library any number of times: the thread records its
// run-time's thread keys live in (the module's own, RegistroFios.h) and the
// run-time's buffer are given back at each unload. Not when the process ends
// (`reservado` not null): the system takes everything back then, and a lock
// held by a thread it already stopped must not stall the exit.
#include <windows.h>

#include "RegistroFios.h"

// libstdc++'s release of the buffer it keeps for exceptions thrown when
// memory runs out; linked statically, each loaded instance has one.
namespace __gnu_cxx {
void __freeres() noexcept;  // NOLINT(bugprone-reserved-identifier): libstdc++'s name
}

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD motivo, LPVOID reservado) {
  switch (motivo) {
    case DLL_PROCESS_ATTACH: return qvconsulta::borda::AbrirRegistrosFios() ? TRUE : FALSE;
    case DLL_THREAD_DETACH: qvconsulta::borda::EncerrarFio(); return TRUE;
    case DLL_PROCESS_DETACH:
      if (reservado == nullptr) {
        qvconsulta::borda::FecharRegistrosFios();
        __gnu_cxx::__freeres();
      }
      return TRUE;
    default: return TRUE;
  }
}
