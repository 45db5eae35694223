// The text under composition. Every composition runs twice over the same
// code: first with no storage, only counting code units, then writing into a
// buffer of exactly that size. So the pieces stand once, in order, and a call
// allocates its text once.
#ifndef QVCONSULTA_SRC_TEXTO_H_
#define QVCONSULTA_SRC_TEXTO_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace qvconsulta::detalhe {

class Texto {
 public:
  // Counts only.
  Texto() = default;
  // Writes to `destino`, which must hold what the counting pass measured.
  explicit Texto(char16_t* destino) : destino_(destino) {}

  Texto(const Texto&) = delete;
  Texto& operator=(const Texto&) = delete;

  // Appends the pieces one after the other, with nothing between them.
  template <class... Pecas>
  void Anexar(const Pecas&... pecas) {
    (Copiar(pecas), ...);
  }

  // Appends a signed 32-bit integer in plain decimal.
  void AnexarInteiro(std::int32_t valor);

  // Appends `s` with every pair of adjacent double quotes read as one.
  void AnexarSemAspasDuplas(std::u16string_view s);

  std::size_t Tamanho() const { return tamanho_; }

 private:
  // A literal's length is known from its type: no scan for the terminator,
  // and a copy of constant size that the compiler writes out inline.
  template <std::size_t N>
  void Copiar(const char16_t (&literal)[N]) {
    if (destino_ != nullptr) std::memcpy(destino_ + tamanho_, literal, (N - 1) * sizeof(char16_t));
    tamanho_ += N - 1;
  }

  void Copiar(std::u16string_view s) {
    if (destino_ != nullptr && !s.empty()) {
      std::memcpy(destino_ + tamanho_, s.data(), s.size() * sizeof(char16_t));
    }
    tamanho_ += s.size();
  }

  char16_t* destino_ = nullptr;
  std::size_t tamanho_ = 0;
};

}  // namespace qvconsulta::detalhe

#endif  // QVCONSULTA_SRC_TEXTO_H_
