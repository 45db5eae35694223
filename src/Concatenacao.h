// The straightforward pass: the same pieces appended to a std::u16string one
// at a time, with no counting pass and no room reserved, so that the text
// grows as repeated appends grow it, and each key-list filter made anew
// from its list's items copied out. It writes the text the counting and the
// writing pass make, and is there to be measured against them.
#ifndef QVCONSULTA_SRC_CONCATENACAO_H_
#define QVCONSULTA_SRC_CONCATENACAO_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Texto.h"
#include "ZebUtils_interno.h"

namespace qvconsulta::detalhe {

class Concatenacao {
 public:
  // Appending to `texto`, which must outlive the pass.
  explicit Concatenacao(std::u16string& texto) : texto_(&texto) {}

  // One append per piece.
  template <class... Pecas>
  void Anexar(const Pecas&... pecas) {
    (Peca(pecas), ...);
  }
  void AnexarInteiro(std::int32_t valor) {
    char16_t digitos[11];
    texto_->append(Decimal(valor, digitos));
  }

 private:
  template <std::size_t N>
  void Peca(const char16_t (&literal)[N]) {
    texto_->append(literal, N - 1);
  }
  template <std::size_t N>
  void Peca(const std::array<char16_t, N>& literal) {
    texto_->append(literal.data(), N);
  }
  void Peca(std::u16string_view s) { texto_->append(s); }

  std::u16string* texto_;
};

// The condition of MontarFiltroChaves for `lista` over the columns of
// `pecas`: the list's items copied out (DividirListaChaves), then each
// value and the piece before it appended in turn.
void AnexarFiltroChaves(Concatenacao& texto, const PecasFiltro& pecas, std::u16string_view lista);

}  // namespace qvconsulta::detalhe

#endif  // QVCONSULTA_SRC_CONCATENACAO_H_
