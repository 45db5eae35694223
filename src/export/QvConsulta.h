// The module's export and its attach and detach routines.
#ifndef QVCONSULTA_EXPORT_QVCONSULTA_H_
#define QVCONSULTA_EXPORT_QVCONSULTA_H_

#if defined(_WIN32) && defined(__i386__)
#define QVCONSULTA_STDCALL __stdcall
#else
#define QVCONSULTA_STDCALL
#endif

// Composes the executive general query for the JSON text `Params` (a
// boundary string, or null for the empty text) and stores it into *Result,
// which must hold a boundary string or null. The caller keeps its reference on
// Params; *Result's old value loses one reference and the new text arrives
// with one reference, owned by *Result: the caller releases it through
// borlndmm. *Result changes only when the call succeeds (except that the
// new text is stored before the old one is released, so a refused release of
// the old one fails with the new text in place).
//
// Checked before anything else, each a failure that changes nothing: Result
// null or not aligned for a pointer; *Result or Params not null and not
// 4-byte aligned (the header's 32-bit fields would be misaligned; none is
// read then), or with an element size other than 2, a negative length, or a
// reference count of 0 or below -1. The code page is not checked (hosts that
// write the header by hand may leave it 0).
//
// Failures: on Linux the C++ exception reaches the caller (std::bad_alloc
// when memory runs out, also when the query would be longer than a string's
// 32-bit length can say; std::invalid_argument for the checks above;
// EPonteiroInvalido, a std::exception, when borlndmm refuses a block). On
// Windows no C++ exception leaves the module: the call
// raises the structured exception 0xE0515643 (non-continuable), whose first
// parameter is the address of the message (NUL-terminated, valid on that
// thread until its next call of the module, and no longer than the module
// stays loaded) and whose second is its length.
extern "C" void QVCONSULTA_STDCALL DLLConsultaExecutivaGeral(char16_t** Result,
                                                             const char16_t* Params);

namespace qvconsulta::borda {

// Attach: installs borlndmm as the memory manager. On Windows the loader's
// entry (Entrada.cpp) also opens the thread records first (RegistroFios.h)
// and closes them after Desanexar.
void Anexar();
// Detach: reports "Memory leak" on the standard error (and to a debugger on
// Windows) when JSON values are still alive, then releases borlndmm.
void Desanexar();

}  // namespace qvconsulta::borda

#endif  // QVCONSULTA_EXPORT_QVCONSULTA_H_
