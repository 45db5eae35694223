// What a host linked against QvConsulta does around a call: its parameter
// text as a counted boundary string made through borlndmm, and the result
// read and released the same way. The layout is the host run-time's own:
// code page, element size, reference count and length in front of the
// characters (16 bytes on 64-bit builds, 12 on 32-bit ones), a NUL behind.
#ifndef QVCONSULTA_BENCH_HOSPEDEIRO_H_
#define QVCONSULTA_BENCH_HOSPEDEIRO_H_

#include <cstddef>
#include <string_view>

// The module's export, declared as a host declares it (the program links the
// module): stdcall on 32-bit Windows, the platform's one convention elsewhere.
#if defined(_WIN32) && defined(__i386__)
extern "C" void __stdcall DLLConsultaExecutivaGeral(char16_t** Result, const char16_t* Params);
#else
extern "C" void DLLConsultaExecutivaGeral(char16_t** Result, const char16_t* Params);
#endif

namespace qvconsulta::bancada {

// A new string with one reference, owned by the caller (LiberarTexto).
char16_t* NovoTexto(std::u16string_view texto);
// Drops one reference; the block goes back to borlndmm with the last one.
// Null and constants are left alone.
void LiberarTexto(char16_t* texto);
std::u16string_view VistaTexto(const char16_t* texto);
// Where a string's block starts, and the bytes a block of exactly its text
// holds (its header, its code units and the NUL).
void* BlocoTexto(const char16_t* texto);
std::size_t BytesTexto(std::size_t comprimento);

}  // namespace qvconsulta::bancada

#endif  // QVCONSULTA_BENCH_HOSPEDEIRO_H_
