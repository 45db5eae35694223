// The text under composition. A composition runs over the same code either
// twice, first with no storage, only counting code units (Medida), then
// writing into a buffer of exactly that size (Escrita), or, into storage
// that can be cut to the length, once, writing into room of a first size
// and counting only when the text turns out longer. So the pieces stand
// once, in order, and a call allocates its text once. The code that makes
// the pieces is a template over the two, so that each pass compiles to what
// it does: additions for the one, copies for the other.
//
// A pass's count or cursor is the one thing that changes with every piece.
// A pass is a local of the composition that no call outside it is given
// (what it remembers between pieces, Lembrancas, and the lists it reads
// stand apart, by pointer): its count or cursor then lives in a register
// from piece to piece, where in memory each piece would store it and the
// next load it again, one piece waiting for the other.
#ifndef QVCONSULTA_SRC_TEXTO_H_
#define QVCONSULTA_SRC_TEXTO_H_

#include <array>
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

// A text written into room of a first size did not fit: it is to be
// counted and written again. Thrown and caught inside the composition only.
struct ETextoNaoCabe {};

// A piece that the text already holds, made from the same inputs, may be
// repeated by copying it (or, counting, by adding its length): a query
// applies one key list to the same columns in several branches. A piece is
// known by the addresses of its inputs, which stay put while one text is
// composed; both passes remember the same pieces in the same order.
struct ChavePeca {
  const void* a;
  std::size_t tamanho_a;
  const void* b;
  std::size_t tamanho_b;
  bool operator==(const ChavePeca&) const = default;
};

// The pieces a pass made that it may repeat, with where each starts in the
// text and its length.
class Lembrancas {
 public:
  Lembrancas() = default;
  Lembrancas(const Lembrancas&) = delete;
  Lembrancas& operator=(const Lembrancas&) = delete;

  struct Lembrado {
    ChavePeca chave;
    std::size_t inicio;
    std::size_t tamanho;
  };

  // The piece of `chave`, or null.
  const Lembrado* Achar(const ChavePeca& chave) const {
    for (std::size_t i = 0; i < lembrados_; ++i) {
      if (lembrancas_[i].chave == chave) return &lembrancas_[i];
    }
    return nullptr;
  }
  void Lembrar(const ChavePeca& chave, std::size_t inicio, std::size_t tamanho) {
    if (lembrados_ < kLembrancas) lembrancas_[lembrados_++] = {chave, inicio, tamanho};
  }

 private:
  // A query holds at most a few distinct key-list filters.
  static constexpr std::size_t kLembrancas = 8;

  Lembrado lembrancas_[kLembrancas];
  std::size_t lembrados_ = 0;
};

// A signed 32-bit integer in plain decimal, written at the end of `digitos`.
std::u16string_view Decimal(std::int32_t valor, char16_t (&digitos)[11]);

// Pieces counted, the count held in a local while a stretch of pieces
// (a key-list filter) is counted in one go, so that the compiler keeps it in
// a register. The count goes on from `tamanho` and is checked as Medida's.
class Contador {
 public:
  explicit Contador(std::size_t tamanho) : tamanho_(tamanho) {}

  template <class... Pecas>
  void Anexar(const Pecas&... pecas) {
    (Contar(pecas), ...);
  }
  void AnexarInteiro(std::int32_t valor) {
    char16_t digitos[11];
    Somar(Decimal(valor, digitos).size());
  }
  // May stand above kComprimentoMaximo by the last literals, unchecked: see
  // Contar.
  std::size_t Tamanho() const { return tamanho_; }
  // A stretch of `n` code units counted at once, its pieces then given to
  // Escrever (as a Cursor takes them).
  void Garantir(std::size_t n) { Somar(n); }
  void Escrever(std::u16string_view) {}
  // Counts `n` code units more, or `vezes` times `n`. The count never wraps:
  // it stands at most a composition's literals above kComprimentoMaximo
  // before, and `n` is some text's length.
  void Somar(std::size_t n) {
    tamanho_ += n;
    if (tamanho_ > kComprimentoMaximo) throw ETextoLongo();
  }
  void Somar(std::size_t n, std::size_t vezes) {
    if (vezes != 0 && n > kComprimentoMaximo / vezes) throw ETextoLongo();
    Somar(n * vezes);
  }

  template <std::size_t N>
  static constexpr std::size_t Comprimento(const char16_t (&)[N]) {
    return N - 1;
  }
  template <std::size_t N>
  static constexpr std::size_t Comprimento(const std::array<char16_t, N>&) {
    return N;
  }
  static std::size_t Comprimento(std::u16string_view s) { return s.size(); }

 private:
  // A literal's length is added unchecked, so that the compiler adds a
  // branch's literals up into one constant: the literals of a composition
  // are some hundred thousand code units at most, which the checks of the
  // views and stretches after them, and the end of the pass, take in.
  template <std::size_t N>
  void Contar(const char16_t (&literal)[N]) {
    tamanho_ += Comprimento(literal);
  }
  template <std::size_t N>
  void Contar(const std::array<char16_t, N>& literal) {
    tamanho_ += Comprimento(literal);
  }
  void Contar(std::u16string_view s) { Somar(s.size()); }

  std::size_t tamanho_;
};

// Pieces written from `inicio` on, up to `limite`: a piece that would not fit
// is never written beyond, and throws ETextoNaoCabe (in room of a measured
// size, an internal error: see EscritaAlemDaMedida). Held in a local, the
// cursor stays in registers (two, where it is passed by value): the copies
// may write any memory as far as the compiler knows, and a cursor in memory
// would be stored and loaded again around each one.
class Cursor {
 public:
  Cursor(char16_t* inicio, char16_t* limite) : cursor_(inicio), limite_(limite) {}

  // Appends the pieces one after the other, with nothing between them.
  template <class... Pecas>
  void Anexar(const Pecas&... pecas) {
    (Copiar(pecas), ...);
  }
  void AnexarInteiro(std::int32_t valor) {
    char16_t digitos[11];
    Copiar(Decimal(valor, digitos));
  }
  char16_t* Posicao() const { return cursor_; }
  char16_t* Limite() const { return limite_; }
  // Goes on from `posicao`, where a copy of this cursor stood after its
  // stretch.
  void Ir(char16_t* posicao) { cursor_ = posicao; }

  // Room for a stretch of `n` code units, checked at once; its pieces are
  // then written with Escrever, which checks nothing, and must add up to no
  // more than `n`.
  void Garantir(std::size_t n) const { Reservar(n); }
  void Escrever(std::u16string_view s) {
    CopiarCurta(cursor_, s.data(), s.size());
    cursor_ += s.size();
  }

 private:
  // A literal's length is known from its type: no scan for the terminator,
  // and a copy of constant size that the compiler writes out inline, up to
  // kCopiaEmLinha bytes. Beyond, g++ writes a string instruction, which is
  // slow to start on some processors: the library's copy is faster there.
  template <std::size_t N>
  void Copiar(const char16_t (&literal)[N]) {
    CopiarFixa<N - 1>(literal);
  }
  // Literals joined at compile time (kJuntas): the same, with no terminator.
  template <std::size_t N>
  void Copiar(const std::array<char16_t, N>& literal) {
    CopiarFixa<N>(literal.data());
  }
  template <std::size_t n>
  void CopiarFixa(const char16_t* literal) {
    Reservar(n);
    if constexpr (n * sizeof(char16_t) <= kCopiaEmLinha) {
      std::memcpy(cursor_, literal, n * sizeof(char16_t));
    } else {
      CopiarLonga(cursor_, literal, n);
    }
    cursor_ += n;
  }
  void Copiar(std::u16string_view s) {
    Reservar(s.size());
    CopiarCurta(cursor_, s.data(), s.size());
    cursor_ += s.size();
  }

  void Reservar(std::size_t n) const {
    if (n > static_cast<std::size_t>(limite_ - cursor_)) Transbordar();
  }
  // Static: a cursor whose address no call is given stays in registers.
  [[noreturn]] static void Transbordar();

  static constexpr std::size_t kCopiaEmLinha = 256;
  // A copy of `n` code units through the library, out of line so that the
  // compiler cannot make it one of constant size again.
  static void CopiarLonga(char16_t* destino, const char16_t* origem, std::size_t n);
  // A copy of a length known only now: pieces of a few code units (column
  // names, key parts, a period) in a few moves, without a call; longer ones
  // by the library.
  static void CopiarCurta(char16_t* destino, const char16_t* origem, std::size_t n) {
    if (n > 32) {
      std::memcpy(destino, origem, n * sizeof(char16_t));
    } else if (n >= 16) {
      std::memcpy(destino, origem, 32);
      std::memcpy(destino + n - 16, origem + n - 16, 32);
    } else if (n >= 8) {
      std::memcpy(destino, origem, 16);
      std::memcpy(destino + n - 8, origem + n - 8, 16);
    } else if (n >= 4) {
      std::memcpy(destino, origem, 8);
      std::memcpy(destino + n - 4, origem + n - 4, 8);
    } else if (n >= 2) {
      std::memcpy(destino, origem, 4);
      std::memcpy(destino + n - 2, origem + n - 2, 4);
    } else if (n == 1) {
      *destino = *origem;
    }
  }

  char16_t* cursor_;
  char16_t* limite_;
};

class ListasLidas;

// The counting pass.
class Medida {
 public:
  // Remembering its pieces in `lembrancas`; `listas`, when given, keeps the
  // items of the key lists for both passes.
  explicit Medida(Lembrancas& lembrancas, ListasLidas* listas = nullptr)
      : lembrancas_(&lembrancas), listas_(listas) {}
  Medida(const Medida&) = delete;
  Medida& operator=(const Medida&) = delete;

  // Counts the pieces: literals (their length known from their type) and views.
  template <class... Pecas>
  void Anexar(const Pecas&... pecas) {
    contador_.Anexar(pecas...);
  }
  void AnexarInteiro(std::int32_t valor) { contador_.AnexarInteiro(valor); }

  // Never above kComprimentoMaximo: ETextoLongo otherwise.
  std::size_t Tamanho() const {
    if (contador_.Tamanho() > kComprimentoMaximo) throw ETextoLongo();
    return contador_.Tamanho();
  }
  // A stretch counted apart goes on from here, and then counts in.
  Contador Retirar() const { return contador_; }
  void Devolver(const Contador& retirado) { contador_ = retirado; }

  // Counts a remembered piece again and returns true, or returns false:
  // then the piece is to be counted and remembered from where it started.
  bool Repetir(const ChavePeca& chave) {
    const Lembrancas::Lembrado* l = lembrancas_->Achar(chave);
    if (l == nullptr) return false;
    contador_.Somar(l->tamanho);
    return true;
  }
  void Lembrar(const ChavePeca& chave, std::size_t inicio) {
    lembrancas_->Lembrar(chave, inicio, Tamanho() - inicio);
  }

  ListasLidas* Listas() const { return listas_; }
  Lembrancas& Memoria() const { return *lembrancas_; }

 private:
  Contador contador_{0};
  Lembrancas* lembrancas_;
  ListasLidas* listas_;
};

// The writing pass, into storage of what its counting pass measured, or into
// room of a first size. A piece that would not fit is never written beyond
// the storage (see Cursor).
class Escrita {
 public:
  // Into `destino`, which holds what `medida`, the counting pass over the
  // same pieces, measured.
  Escrita(char16_t* destino, const Medida& medida, Lembrancas& lembrancas)
      : inicio_(destino),
        cursor_(destino, destino + medida.Tamanho()),
        lembrancas_(&lembrancas),
        listas_(medida.Listas()) {}
  // Into `destino`, room for `capacidade` code units, with `listas` keeping
  // the key lists it reads.
  Escrita(char16_t* destino, std::size_t capacidade, Lembrancas& lembrancas, ListasLidas& listas)
      : inicio_(destino),
        cursor_(destino, destino + capacidade),
        lembrancas_(&lembrancas),
        listas_(&listas) {}
  Escrita(const Escrita&) = delete;
  Escrita& operator=(const Escrita&) = delete;

  // Appends the pieces one after the other, with nothing between them.
  template <class... Pecas>
  void Anexar(const Pecas&... pecas) {
    cursor_.Anexar(pecas...);
  }
  void AnexarInteiro(std::int32_t valor) { cursor_.AnexarInteiro(valor); }

  std::size_t Tamanho() const { return static_cast<std::size_t>(cursor_.Posicao() - inicio_); }
  // A stretch written apart goes on from here, and then is written in.
  Cursor Retirar() const { return cursor_; }
  // Only the position comes back: a copy of the whole cursor would load
  // what the stretch has just stored piece by piece, and wait for it.
  void Devolver(const Cursor& retirado) { cursor_.Ir(retirado.Posicao()); }

  // Appends a remembered piece and returns true, or returns false: then the
  // piece is to be made and remembered from where it started.
  bool Repetir(const ChavePeca& chave) {
    const Lembrancas::Lembrado* l = lembrancas_->Achar(chave);
    if (l == nullptr) return false;
    Anexar(std::u16string_view(inicio_ + l->inicio, l->tamanho));
    return true;
  }
  void Lembrar(const ChavePeca& chave, std::size_t inicio) {
    lembrancas_->Lembrar(chave, inicio, Tamanho() - inicio);
  }

  // The key lists read for this text, or null.
  ListasLidas* Listas() const { return listas_; }
  Lembrancas& Memoria() const { return *lembrancas_; }
  const char16_t* Inicio() const { return inicio_; }

 private:
  char16_t* inicio_;
  Cursor cursor_;
  Lembrancas* lembrancas_;
  ListasLidas* listas_;
};

// What ETextoNaoCabe means in room of a measured size: the composition wrote
// more than it measured, an internal error (std::logic_error).
[[noreturn]] void EscritaAlemDaMedida();

// Checks that the writing pass wrote all that its counting pass measured:
// a shorter text would leave part of its storage unwritten.
void ConferirEscrita(std::size_t escrito, std::size_t medido);

}  // namespace qvconsulta::detalhe

#endif  // QVCONSULTA_SRC_TEXTO_H_
