// Boundary strings: the reference-counted, length-prefixed UTF-16 strings
// that cross the module boundary, laid out as the host's run-time lays them.
//
// A string variable is a pointer to the first code unit (null: the empty
// string). In front of the characters:
//   -12  code page, 16 bits (1200, UTF-16LE)
//   -10  element size, 16 bits (2)
//    -8  reference count, 32 bits signed (-1: a constant, never counted or freed)
//    -4  length in code units, 32 bits signed, without the terminator
// and a NUL code unit after the last character. The block starts at the code
// page on 32-bit builds; 64-bit builds put 4 bytes of padding in front, so the
// block starts 16 bytes before the characters, as 64-bit hosts expect. A host
// frees a block it received by handing that start to the memory manager.
#ifndef QVCONSULTA_EXPORT_TEXTOBORDA_H_
#define QVCONSULTA_EXPORT_TEXTOBORDA_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qvconsulta::borda {

struct CabecalhoTexto {
#if INTPTR_MAX > INT32_MAX
  std::uint32_t preenchimento;
#endif
  std::uint16_t pagina_codigo;
  std::uint16_t tamanho_elemento;
  std::int32_t contagem;
  std::int32_t comprimento;
};

inline constexpr std::uint16_t kPaginaUtf16 = 1200;
inline constexpr std::uint16_t kTamanhoElemento = 2;
inline constexpr std::int32_t kContagemConstante = -1;

// Positions relative to the first character.
static_assert(sizeof(CabecalhoTexto) == (sizeof(void*) == 8 ? 16 : 12));
static_assert(offsetof(CabecalhoTexto, pagina_codigo) == sizeof(CabecalhoTexto) - 12);
static_assert(offsetof(CabecalhoTexto, tamanho_elemento) == sizeof(CabecalhoTexto) - 10);
static_assert(offsetof(CabecalhoTexto, contagem) == sizeof(CabecalhoTexto) - 8);
static_assert(offsetof(CabecalhoTexto, comprimento) == sizeof(CabecalhoTexto) - 4);
static_assert(alignof(CabecalhoTexto) == 4);
static_assert(sizeof(char16_t) == kTamanhoElemento);

// Owns one reference to a boundary string for its lifetime (none for null
// and for constants). Moving passes the reference on.
class TextoBorda {
 public:
  // The empty string.
  TextoBorda() noexcept = default;

  // Checks what can be checked of a string a caller passes: null, or
  // characters at a multiple of 4 (where the header's 32-bit fields are
  // aligned; nothing is read otherwise) and a header with element size 2, a
  // length of 0 or more and a reference count of -1 or at least 1 (a count of
  // 0 belongs to a block being freed). Throws std::invalid_argument, naming
  // `nome`, otherwise. The code page is not checked: hosts that write the
  // header by hand may leave it 0.
  static void Verificar(const char16_t* texto, const char* nome);

  // Takes a reference on `texto`, a boundary string or null.
  static TextoBorda Referenciar(const char16_t* texto) noexcept;

  // A new block with count 1 for `comprimento` code units: length and
  // terminator set, the characters left for the caller to write. Length 0
  // gives the empty string (no block). Throws ESemMemoria when the memory
  // manager refuses, or when the length does not fit the layout.
  static TextoBorda Novo(std::size_t comprimento);
  // Makes this string, the empty one or a block made by Novo and held only
  // here, `comprimento` code units long, as Novo does, keeping the code
  // units it had up to the shorter length: the memory manager resizes the
  // block, which may move. Throws as Novo does, the string left as it was.
  void Redimensionar(std::size_t comprimento);
  // Makes a block made by Novo or Redimensionar and held only here
  // `comprimento` code units long, no more than it is: the length and the
  // terminator are set, the block stays as it is.
  void Encurtar(std::size_t comprimento) noexcept;

  TextoBorda(TextoBorda&& outro) noexcept;
  TextoBorda& operator=(TextoBorda&& outro) noexcept;
  TextoBorda(const TextoBorda&) = delete;
  TextoBorda& operator=(const TextoBorda&) = delete;

  // Drops the reference. The block is freed when it was the last one; a
  // block the memory manager refuses here is left to it, since a destructor
  // cannot report the refusal.
  ~TextoBorda();

  std::u16string_view Vista() const noexcept;
  // The characters of a block made by Novo; null for the empty string.
  char16_t* Caracteres() const noexcept { return texto_; }

  // Stores `texto` into `variavel`, a variable that can outlive the call
  // (the caller's result): a constant is copied into a new block first, a
  // counted block passes its reference on. Then the variable's old value
  // loses one reference; if the memory manager refuses to free it,
  // EPonteiroInvalido is thrown with the new value already stored. Throws
  // ESemMemoria (variable unchanged) when the copy cannot be allocated.
  friend void Armazenar(char16_t*& variavel, TextoBorda texto);

 private:
  explicit TextoBorda(char16_t* texto) noexcept : texto_(texto) {}

  char16_t* texto_ = nullptr;
};

void Armazenar(char16_t*& variavel, TextoBorda texto);

}  // namespace qvconsulta::borda

#endif  // QVCONSULTA_EXPORT_TEXTOBORDA_H_
