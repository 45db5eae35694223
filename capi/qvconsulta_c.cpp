// The C interface over the C++ core: convert the arguments, call the core
// once, hand the result over in a buffer of our own, and turn every exception
// into a status before it can reach a C frame.
#include "qvconsulta/qvconsulta_c.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>

#include "qvconsulta/interno/Codificacao.h"
#include "qvconsulta/qvconsulta.h"
#include "qvconsulta/versao.h"

namespace {

namespace fe = qvconsulta::detalhe;

// Every buffer the library hands out comes from here, `n` elements and a
// terminator, and goes back through qvconsulta_liberar.
template <class T>
T* Alocar(std::size_t n) {
  if (n >= std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_alloc();
  T* p = static_cast<T*>(::operator new((n + 1) * sizeof(T)));
  p[n] = T{};
  return p;
}

// Owns a buffer until it is handed to the caller.
template <class T>
class Buffer {
 public:
  Buffer() = default;
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;
  ~Buffer() { ::operator delete(p_); }

  T* Reservar(std::size_t n) {
    p_ = Alocar<T>(n);
    n_ = n;
    return p_;
  }
  template <class U>
  void Entregar(U** destino, std::size_t* tamanho) {
    if (tamanho != nullptr) *tamanho = n_;
    *destino = reinterpret_cast<U*>(p_);
    p_ = nullptr;
  }

 private:
  T* p_ = nullptr;
  std::size_t n_ = 0;
};

// The composition writes its exact length straight into the caller's buffer.
class DestinoBuffer final : public qvconsulta::DestinoTexto {
 public:
  explicit DestinoBuffer(Buffer<char16_t>& b) : b_(b) {}
  char16_t* Reservar(std::size_t comprimento) override { return b_.Reservar(comprimento); }

 private:
  Buffer<char16_t>& b_;
};

template <class F>
int Proteger(F&& f) noexcept {
  try {
    return f();
  } catch (const std::bad_alloc&) {
    return QVCONSULTA_SEM_MEMORIA;
  } catch (const std::length_error&) {
    // A text longer than a string can hold: memory, in effect.
    return QVCONSULTA_SEM_MEMORIA;
  } catch (...) {
    return QVCONSULTA_ERRO_INTERNO;
  }
}

std::optional<std::u16string> DeUtf8(const char* s, std::size_t n) {
  std::size_t posicao = 0;
  return fe::DeUtf8(std::string_view(n == 0 ? "" : s, n), posicao);
}

std::u16string DeUtf16(const std::uint16_t* s, std::size_t n) {
  return n == 0 ? std::u16string() : std::u16string(s, s + n);
}

void EntregarUtf8(const std::u16string& texto, char** destino, std::size_t* tamanho) {
  const std::string utf8 = fe::ParaUtf8(texto);
  Buffer<char> b;
  if (!utf8.empty())
    std::memcpy(b.Reservar(utf8.size()), utf8.data(), utf8.size());
  else
    b.Reservar(0);
  b.Entregar(destino, tamanho);
}

void EntregarUtf16(const std::u16string& texto, std::uint16_t** destino, std::size_t* tamanho) {
  Buffer<char16_t> b;
  texto.copy(b.Reservar(texto.size()), texto.size());
  b.Entregar(destino, tamanho);
}

// Whether the arguments can describe an input buffer and an output: a result
// pointer, and `tamanho` elements of C at `entrada`, which is null only for
// length 0, aligned for C, and no larger than an object of this build can
// be (PTRDIFF_MAX bytes) nor running past the end of the address space.
// Checked before anything is read: a length that fails cannot be a buffer's.
template <class C>
bool Validos(const C* entrada, std::size_t tamanho, void* saida) {
  if (saida == nullptr) return false;
  if (entrada == nullptr) return tamanho == 0;
  const auto inicio = reinterpret_cast<std::uintptr_t>(entrada);
  constexpr std::size_t kMaximo = static_cast<std::size_t>(PTRDIFF_MAX) / sizeof(C);
  return inicio % alignof(C) == 0 && tamanho <= kMaximo &&
         tamanho * sizeof(C) <= UINTPTR_MAX - inicio;
}

// A text made from the parameter text, for a function of either encoding:
// its arguments checked, the parameter text converted, `fazer` called once,
// what it gives handed over in the same encoding, and every exception a
// status.
template <class Fazer>
int TextoDeUtf8(const char* parametros, std::size_t tamanho, char** saida,
                std::size_t* tamanho_saida, Fazer&& fazer) {
  if (saida != nullptr) *saida = nullptr;
  if (!Validos(parametros, tamanho, saida)) return QVCONSULTA_ARGUMENTO_INVALIDO;
  return Proteger([&] {
    const std::optional<std::u16string> texto = DeUtf8(parametros, tamanho);
    if (!texto) return QVCONSULTA_UTF8_INVALIDO;
    EntregarUtf8(fazer(*texto), saida, tamanho_saida);
    return QVCONSULTA_OK;
  });
}

template <class Fazer>
int TextoDeUtf16(const std::uint16_t* parametros, std::size_t tamanho, std::uint16_t** saida,
                 std::size_t* tamanho_saida, Fazer&& fazer) {
  if (saida != nullptr) *saida = nullptr;
  if (!Validos(parametros, tamanho, saida)) return QVCONSULTA_ARGUMENTO_INVALIDO;
  return Proteger([&] {
    EntregarUtf16(fazer(DeUtf16(parametros, tamanho)), saida, tamanho_saida);
    return QVCONSULTA_OK;
  });
}

std::u16string Diagnostico(const std::u16string& texto) {
  return qvconsulta::DiagnosticoEmJson(qvconsulta::DiagnosticarParametros(texto));
}

std::u16string Rastreio(const std::u16string& texto) {
  return qvconsulta::ConsultaRastreadaEmJson(qvconsulta::ConsultaComProveniencia(texto));
}

}  // namespace

extern "C" {

int qvconsulta_compor_utf8(const char* parametros, size_t tamanho, char** sql,
                           size_t* tamanho_sql) {
  return TextoDeUtf8(parametros, tamanho, sql, tamanho_sql, [](const std::u16string& texto) {
    return qvconsulta::ConsultaExecutivaGeral(texto);
  });
}

int qvconsulta_compor_utf16(const uint16_t* parametros, size_t tamanho, uint16_t** sql,
                            size_t* tamanho_sql) {
  if (sql != nullptr) *sql = nullptr;
  if (!Validos(parametros, tamanho, sql)) return QVCONSULTA_ARGUMENTO_INVALIDO;
  return Proteger([&] {
    Buffer<char16_t> b;
    DestinoBuffer destino(b);
    qvconsulta::ConsultaExecutivaGeral(DeUtf16(parametros, tamanho), destino);
    b.Entregar(sql, tamanho_sql);
    return QVCONSULTA_OK;
  });
}

int qvconsulta_diagnosticar_utf8(const char* parametros, size_t tamanho, char** json,
                                 size_t* tamanho_json) {
  return TextoDeUtf8(parametros, tamanho, json, tamanho_json, Diagnostico);
}

int qvconsulta_diagnosticar_utf16(const uint16_t* parametros, size_t tamanho, uint16_t** json,
                                  size_t* tamanho_json) {
  return TextoDeUtf16(parametros, tamanho, json, tamanho_json, Diagnostico);
}

int qvconsulta_rastrear_utf8(const char* parametros, size_t tamanho, char** json,
                             size_t* tamanho_json) {
  return TextoDeUtf8(parametros, tamanho, json, tamanho_json, Rastreio);
}

int qvconsulta_rastrear_utf16(const uint16_t* parametros, size_t tamanho, uint16_t** json,
                              size_t* tamanho_json) {
  return TextoDeUtf16(parametros, tamanho, json, tamanho_json, Rastreio);
}

void qvconsulta_liberar(void* texto) { ::operator delete(texto); }

const char* qvconsulta_mensagem(int status) {
  switch (status) {
    case QVCONSULTA_OK: return "success";
    case QVCONSULTA_ARGUMENTO_INVALIDO:
      return "an argument is invalid: a required pointer is null, a UTF-16 text is not aligned "
             "to its code units, or a length is larger than any buffer can be";
    case QVCONSULTA_UTF8_INVALIDO: return "the parameter text is not valid UTF-8";
    case QVCONSULTA_SEM_MEMORIA: return "out of memory";
    case QVCONSULTA_ERRO_INTERNO: return "unexpected internal error";
  }
  return "unknown status";
}

const char* qvconsulta_versao(void) { return QVCONSULTA_VERSION_STRING; }

}  // extern "C"
