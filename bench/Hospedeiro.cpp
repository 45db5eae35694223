/*
 * Makes, reads and releases counted UTF-16 strings in blocks of the memory manager that dlsym
 * finds in the process. Callers hold a pointer to the first character, and the helpers step back
 * from it to reach the header, so they fit only texts with that header in front. NovoTexto starts
 * the count at one, and LiberarTexto returns the block when it falls to zero.
 */
#include "Hospedeiro.h"

#include <dlfcn.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "borlndmm_standin.h"

namespace qvconsulta::bancada {
namespace {

// The fields fill the last 12 bytes before the characters; on 64-bit builds the first 4 of the 16
// stay unwritten.
constexpr std::size_t kCabecalho = sizeof(void*) == 8 ? 16 : 12;
constexpr std::uint16_t kPaginaUtf16 = 1200;

struct Borlndmm {
  BorlndmmGetMem GetMem;
  BorlndmmFreeMem FreeMem;
};

// The entry points by name, as a host finds them in the loaded library.
const Borlndmm& Gerenciador() {
  // The lookup runs once; if a name is not found, the null stays and every later call throws too.
  static const Borlndmm mm = {
      reinterpret_cast<BorlndmmGetMem>(dlsym(RTLD_DEFAULT, BORLNDMM_NAME_GETMEM)),
      reinterpret_cast<BorlndmmFreeMem>(dlsym(RTLD_DEFAULT, BORLNDMM_NAME_FREEMEM))};
  if (mm.GetMem == nullptr || mm.FreeMem == nullptr) throw std::bad_alloc();
  return mm;
}

char* Inicio(const char16_t* texto) {
  return const_cast<char*>(reinterpret_cast<const char*>(texto)) - kCabecalho;
}
std::int32_t* Contagem(const char16_t* texto) {
  return reinterpret_cast<std::int32_t*>(Inicio(texto) + kCabecalho - 8);
}

}  // namespace

void* BlocoTexto(const char16_t* texto) { return Inicio(texto); }

// Five code units take 16 + 2 * 6 = 28 bytes on a 64-bit build.
std::size_t BytesTexto(std::size_t comprimento) { return kCabecalho + 2 * (comprimento + 1); }

char16_t* NovoTexto(std::u16string_view texto) {
  const std::size_t bytes = BytesTexto(texto.size());
  char* bloco = static_cast<char*>(Gerenciador().GetMem(static_cast<std::intptr_t>(bytes)));
  if (bloco == nullptr) throw std::bad_alloc();
  char* cabecalho = bloco + kCabecalho - 12;
  const std::uint16_t pagina = kPaginaUtf16, elemento = 2;
  const std::int32_t contagem = 1, comprimento = static_cast<std::int32_t>(texto.size());
  std::memcpy(cabecalho, &pagina, sizeof pagina);
  std::memcpy(cabecalho + 2, &elemento, sizeof elemento);
  std::memcpy(cabecalho + 4, &contagem, sizeof contagem);
  std::memcpy(cabecalho + 8, &comprimento, sizeof comprimento);
  auto* caracteres = reinterpret_cast<char16_t*>(bloco + kCabecalho);
  texto.copy(caracteres, texto.size());
  caracteres[texto.size()] = u'\0';
  return caracteres;
}

void LiberarTexto(char16_t* texto) {
  // A negative count marks a constant, which is neither counted down nor freed.
  if (texto == nullptr || *Contagem(texto) < 0) return;
  // Of several threads releasing one text, only the one whose decrement reaches zero frees it.
  if (__atomic_sub_fetch(Contagem(texto), 1, __ATOMIC_ACQ_REL) == 0) {
    Gerenciador().FreeMem(Inicio(texto));
  }
}

std::u16string_view VistaTexto(const char16_t* texto) {
  if (texto == nullptr) return {};
  std::int32_t comprimento;
  std::memcpy(&comprimento, Inicio(texto) + kCabecalho - 4, 4);
  return {texto, static_cast<std::size_t>(comprimento)};
}

}  // namespace qvconsulta::bancada
