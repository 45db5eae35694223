// The text under composition. Every composition runs twice over the same
// code: first with no storage, only counting code units, then writing into a
// buffer of exactly that size. So the pieces stand once, in order, and a call
// allocates its text once.
#ifndef QVCONSULTA_SRC_TEXTO_H_
#define QVCONSULTA_SRC_TEXTO_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>

namespace qvconsulta::detalhe {

// The longest text a composition makes: as many code units as the address
// space can hold in one object (also std::u16string's max_size()).
inline constexpr std::size_t kComprimentoMaximo = PTRDIFF_MAX / sizeof(char16_t);

// A text would be longer than this build can hold. It is out of memory in
// effect, and reaches the caller as such, before anything is written.
class ETextoLongo final : public std::bad_alloc {
 public:
  const char* what() const noexcept override {
    return "Out of memory: a text would be longer than this build can hold";
  }
};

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

  // Never above kComprimentoMaximo: every length added is checked first, so
  // the counting pass cannot wrap and the writing pass never outruns it.
  std::size_t Tamanho() const { return tamanho_; }

  // A piece this text already holds, made from the same inputs, may be
  // repeated by copying it: a query applies one key list to the same columns
  // in several branches. A piece is known by the addresses of its inputs,
  // which stay put while one text is composed; both passes remember the same
  // pieces at the same places.
  struct Chave {
    const void* a;
    std::size_t tamanho_a;
    const void* b;
    std::size_t tamanho_b;
    bool operator==(const Chave&) const = default;
  };
  // Appends the remembered piece and returns true, or returns false.
  bool Repetir(const Chave& chave) {
    for (std::size_t i = 0; i < lembrados_; ++i) {
      const Lembrado& l = lembrancas_[i];
      if (l.chave == chave) {
        Crescer(l.tamanho);
        if (destino_ != nullptr)
          std::memcpy(destino_ + tamanho_, destino_ + l.inicio, l.tamanho * sizeof(char16_t));
        tamanho_ += l.tamanho;
        return true;
      }
    }
    return false;
  }
  // Remembers what was appended since `inicio` (a Tamanho() taken before).
  void Lembrar(const Chave& chave, std::size_t inicio) {
    if (lembrados_ < kLembrancas) lembrancas_[lembrados_++] = {chave, inicio, tamanho_ - inicio};
  }

 private:
  // A literal's length is known from its type: no scan for the terminator,
  // and a copy of constant size that the compiler writes out inline, up to
  // kCopiaEmLinha bytes. Beyond, g++ writes a string instruction, which is
  // slow to start on some processors: the library's copy is faster there.
  template <std::size_t N>
  void Copiar(const char16_t (&literal)[N]) {
    constexpr std::size_t n = N - 1;
    Crescer(n);
    if (destino_ != nullptr) {
      if constexpr (n * sizeof(char16_t) <= kCopiaEmLinha) {
        std::memcpy(destino_ + tamanho_, literal, n * sizeof(char16_t));
      } else {
        CopiarLonga(destino_ + tamanho_, literal, n);
      }
    }
    tamanho_ += n;
  }
  static constexpr std::size_t kCopiaEmLinha = 256;
  // A copy of `n` code units through the library, out of line so that the
  // compiler cannot make it one of constant size again.
  static void CopiarLonga(char16_t* destino, const char16_t* origem, std::size_t n);

  void Copiar(std::u16string_view s) {
    Crescer(s.size());
    if (destino_ != nullptr && !s.empty()) {
      std::memcpy(destino_ + tamanho_, s.data(), s.size() * sizeof(char16_t));
    }
    tamanho_ += s.size();
  }

  // Checks that `n` more code units fit before they are counted or written.
  void Crescer(std::size_t n) const {
    if (n > kComprimentoMaximo - tamanho_) throw ETextoLongo();
  }

  struct Lembrado {
    Chave chave;
    std::size_t inicio;
    std::size_t tamanho;
  };
  // A query holds at most a few distinct key-list filters.
  static constexpr std::size_t kLembrancas = 8;

  char16_t* destino_ = nullptr;
  std::size_t tamanho_ = 0;
  Lembrado lembrancas_[kLembrancas];
  std::size_t lembrados_ = 0;
};

}  // namespace qvconsulta::detalhe

#endif  // QVCONSULTA_SRC_TEXTO_H_
