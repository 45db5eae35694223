// The text under composition: what is more than a copy of a piece.
#include "Texto.h"

#include <cstring>
#include <stdexcept>

namespace qvconsulta::detalhe {

std::u16string_view Decimal(std::int32_t valor, char16_t (&digitos)[11]) {
  char16_t* fim = digitos + sizeof digitos / sizeof *digitos;
  char16_t* p = fim;
  // Work on the magnitude as unsigned, so the smallest value needs no special case.
  std::uint32_t m =
      valor < 0 ? 0u - static_cast<std::uint32_t>(valor) : static_cast<std::uint32_t>(valor);
  do {
    *--p = static_cast<char16_t>(u'0' + m % 10);
    m /= 10;
  } while (m != 0);
  if (valor < 0) *--p = u'-';
  return {p, static_cast<std::size_t>(fim - p)};
}

void Cursor::Transbordar() { throw ETextoNaoCabe(); }

void EscritaAlemDaMedida() {
  throw std::logic_error("Internal error: the composition wrote more than it measured");
}

void Cursor::CopiarLonga(char16_t* destino, const char16_t* origem, std::size_t n) {
  std::memcpy(destino, origem, n * sizeof(char16_t));
}

void ConferirEscrita(std::size_t escrito, std::size_t medido) {
  if (escrito != medido) {
    throw std::logic_error("Internal error: the composition wrote less than it measured");
  }
}

}  // namespace qvconsulta::detalhe
