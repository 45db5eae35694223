// The loader's entry into the module: attach and detach.
#include "QvConsulta.h"

#ifdef _WIN32
#include <windows.h>

// Thread attach and detach need nothing: the module keeps no per-thread state
// of its own.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD motivo, LPVOID) {
  if (motivo == DLL_PROCESS_ATTACH) qvconsulta::borda::Anexar();
  if (motivo == DLL_PROCESS_DETACH) qvconsulta::borda::Desanexar();
  return TRUE;
}
#else
namespace {
__attribute__((constructor)) void AoCarregar() { qvconsulta::borda::Anexar(); }
__attribute__((destructor)) void AoDescarregar() { qvconsulta::borda::Desanexar(); }
}  // namespace
#endif
