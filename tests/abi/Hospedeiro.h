// What a host of QvConsulta does by itself: load libraries by name, make and
// release boundary strings through borlndmm's entry points, call the export
// and catch what a failed call raises. Nothing here comes from the module's
// sources; the string layout is written down again, as a host would.
#ifndef QVCONSULTA_TESTS_ABI_HOSPEDEIRO_H_
#define QVCONSULTA_TESTS_ABI_HOSPEDEIRO_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "borlndmm_standin.h"

namespace hospedeiro {

#if defined(_WIN32) && defined(__i386__)
#define HOSPEDEIRO_STDCALL __stdcall
#else
#define HOSPEDEIRO_STDCALL
#endif

using Exportada = void(HOSPEDEIRO_STDCALL*)(char16_t** Result, const char16_t* Params);

// The exception code of a failed call on Windows.
inline constexpr unsigned long kCodigoFalha = 0xE0515643;

// A library loaded by file name (dlopen / LoadLibrary).
class Biblioteca {
 public:
  // With `so_pasta_propria`, Windows looks for the library's dependencies only
  // in its own folder and the system's (ELF libraries say where themselves).
  explicit Biblioteca(const std::string& arquivo, bool so_pasta_propria = false);
  ~Biblioteca();
  Biblioteca(const Biblioteca&) = delete;
  Biblioteca& operator=(const Biblioteca&) = delete;

  bool Carregada() const { return handle_ != nullptr; }
  // The reason a load failed.
  const std::string& Erro() const { return erro_; }
  void* Procurar(const char* nome) const;
  void Descarregar();

 private:
  void* handle_ = nullptr;
  std::string erro_;
};

// Whether a library of that file name is loaded in the process.
bool EstaCarregada(const std::string& arquivo);

// Where the system's loader finds a library of that file name for a library
// that has none beside it (Windows: in the system folder; Linux: wherever a
// load by that name looks); empty when nowhere. Nothing is loaded here.
std::string OndeOSistemaAcha(const std::string& arquivo);

// What the process holds that a library could keep after it is unloaded:
// the TLS index and the handle value the process gets next (Windows; 0
// elsewhere) and the bytes in use in its heaps.
struct Rastro {
  unsigned long tls = 0;
  std::uintptr_t handle = 0;
  std::size_t memoria = 0;
};
Rastro MedirRastro();

// A thread started as a host of another run-time starts one: on Windows by
// the system itself (CreateThread), so that no pthread state of this program
// is made or shared for it. The destructor waits for it to end.
class Fio {
 public:
  explicit Fio(std::function<void()> corpo);
  ~Fio();
  Fio(const Fio&) = delete;
  Fio& operator=(const Fio&) = delete;

 private:
  std::function<void()> corpo_;
  void* handle_ = nullptr;
};

// Runs `corpo` on a thread of its own (Fio) and unloads `biblioteca` once the
// body has run, while the thread is still alive: a thread that ends only
// after the library it called is gone.
void ChamarEmFioQueSobreviveADescarga(Biblioteca& biblioteca, const std::function<void()>& corpo);

// borlndmm's entry points and the stand-in's controls, looked up by name.
struct Borlndmm {
  explicit Borlndmm(const Biblioteca& b);

  BorlndmmGetMem GetMem;
  BorlndmmFreeMem FreeMem;
  BorlndmmReallocMem ReallocMem;
  BorlndmmAllocMem AllocMem;
  BorlndmmRegisterLeak RegisterLeak;
  BorlndmmUnregisterLeak UnregisterLeak;
  void (*FalharAlocacao)(long k, int persistente);
  long (*BlocosVivos)();
  long (*BlocosFeitos)();
  long (*Alocacoes)();
  long (*TamanhoBloco)(void* bloco);
  long (*LiberacoesRecusadas)();
  long (*ReferenciasHeap)();

  bool Completo() const;
};

// The boundary-string layout, as hosts of this run-time know it.
inline constexpr std::size_t kCabecalho = sizeof(void*) == 8 ? 16 : 12;
std::uint16_t PaginaCodigo(const char16_t* texto);
std::uint16_t TamanhoElemento(const char16_t* texto);
std::int32_t Contagem(const char16_t* texto);
std::int32_t Comprimento(const char16_t* texto);
std::u16string_view Vista(const char16_t* texto);

// A counted string with one reference, allocated through borlndmm.
char16_t* NovoTexto(const Borlndmm& mm, std::u16string_view texto);
void Referenciar(char16_t* texto);
// Drops one reference and frees the block through borlndmm at zero.
void Soltar(const Borlndmm& mm, char16_t* texto);

// A constant string (count -1) in the host's own memory, never freed by
// anyone; or, with a count given, a block that borlndmm never saw. With
// `desvio`, the block starts that many bytes past an aligned address.
class TextoProprio {
 public:
  explicit TextoProprio(std::u16string_view texto, std::int32_t contagem = -1,
                        std::size_t desvio = 0);
  char16_t* Caracteres() const { return caracteres_; }

 private:
  std::vector<std::uint32_t> memoria_;
  char16_t* caracteres_;
};

// What a failed call raised: a C++ exception on Linux, the module's
// structured exception on Windows.
struct Falha {
  bool houve = false;
  bool sem_memoria = false;         // std::bad_alloc (Linux)
  bool argumento_invalido = false;  // std::invalid_argument (Linux)
  unsigned long codigo = 0;         // exception code (Windows)
  // A fixed buffer: copying the message must not allocate while a test is
  // failing allocations.
  char mensagem[256] = {};
  // Where the exception said the message is (Windows).
  const char* origem = nullptr;
};
Falha Chamar(Exportada f, char16_t** Result, const char16_t* Params);

std::u16string U16(std::string_view utf8);
std::string U8(std::u16string_view utf16);
std::string LerArquivo(const std::string& caminho);
// Occurrences of `parte` in `texto`.
std::size_t Contar(std::u16string_view texto, std::u16string_view parte);

}  // namespace hospedeiro

#endif  // QVCONSULTA_TESTS_ABI_HOSPEDEIRO_H_
