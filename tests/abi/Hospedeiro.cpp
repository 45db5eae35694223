// A host's side of the boundary.
#include "Hospedeiro.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>

#ifdef _WIN32
#include <windows.h>

#include <csetjmp>
#else
#include <dlfcn.h>
#include <link.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <new>
#include <stdexcept>

// AddressSanitizer keeps its own heap, which mallinfo2 does not see.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QVCONSULTA_COM_ASAN 1
#endif
#elif defined(__SANITIZE_ADDRESS__)
#define QVCONSULTA_COM_ASAN 1
#endif
#ifdef QVCONSULTA_COM_ASAN
#include <sanitizer/allocator_interface.h>
#endif
#endif

namespace hospedeiro {

#ifdef _WIN32
// Does not throw: a failed load leaves a null handle and the error text in erro_. With
// `so_pasta_propria` the library's dependencies are looked for only in its own folder and in
// System32, which requires `arquivo` to be a full path.
Biblioteca::Biblioteca(const std::string& arquivo, bool so_pasta_propria)
    : handle_(reinterpret_cast<void*>(LoadLibraryExA(
          arquivo.c_str(), nullptr,
          so_pasta_propria ? LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32
                           : 0))) {
  if (handle_ == nullptr) erro_ = "LoadLibrary error " + std::to_string(GetLastError());
}

void* Biblioteca::Procurar(const char* nome) const {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), nome));
}

// Clears the handle, so that the destructor does nothing after an explicit unload.
void Biblioteca::Descarregar() {
  if (handle_ != nullptr) FreeLibrary(static_cast<HMODULE>(handle_));
  handle_ = nullptr;
}

bool EstaCarregada(const std::string& arquivo) {
  return GetModuleHandleA(arquivo.c_str()) != nullptr;
}

std::string OndeOSistemaAcha(const std::string& arquivo) {
  char pasta[MAX_PATH];
  const UINT n = GetSystemDirectoryA(pasta, MAX_PATH);
  // For a buffer that is too small the function returns the size it needs, which is not a length
  // of text in `pasta`.
  if (n == 0 || n >= MAX_PATH) return {};
  const std::string caminho = std::string(pasta) + "\\" + arquivo;
  return GetFileAttributesA(caminho.c_str()) == INVALID_FILE_ATTRIBUTES ? std::string() : caminho;
}

namespace {
DWORD WINAPI CorpoDoFio(void* corpo) {
  (*static_cast<std::function<void()>*>(corpo))();
  return 0;
}
}  // namespace

// The thread is given the address of corpo_, so that member has to be complete before CreateThread
// runs and has to stay in place until the destructor has waited for the thread.
Fio::Fio(std::function<void()> corpo)
    : corpo_(std::move(corpo)), handle_(CreateThread(nullptr, 0, CorpoDoFio, &corpo_, 0, nullptr)) {
  if (handle_ == nullptr) std::abort();
}

Fio::~Fio() {
  WaitForSingleObject(handle_, INFINITE);
  CloseHandle(handle_);
}

// Both the TLS index and the handle value are the lowest free one: one kept
// by a library moves them.
Rastro MedirRastro() {
  Rastro r;
  // Taken and given back at once: only the number matters, to be compared with that of another
  // measurement.
  r.tls = TlsAlloc();
  TlsFree(r.tls);
  HANDLE evento = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  r.handle = reinterpret_cast<std::uintptr_t>(evento);
  CloseHandle(evento);
  HANDLE heaps[64];
  // The function returns the number of heaps in the process, which may exceed the 64 that fit in
  // the array.
  const DWORD n = std::min<DWORD>(GetProcessHeaps(64, heaps), 64);
  for (DWORD i = 0; i < n; ++i) {
    PROCESS_HEAP_ENTRY e{};
    // Keeps other threads from changing the heap during the walk.
    HeapLock(heaps[i]);
    while (HeapWalk(heaps[i], &e)) {
      if ((e.wFlags & PROCESS_HEAP_ENTRY_BUSY) != 0) r.memoria += e.cbData;
    }
    HeapUnlock(heaps[i]);
  }
  return r;
}
#else
// RTLD_NOW resolves the functions at load time, so a missing one fails here, with its text in
// erro_, and not at the first call. The second parameter has no effect on this platform.
Biblioteca::Biblioteca(const std::string& arquivo, bool)
    : handle_(dlopen(arquivo.c_str(), RTLD_NOW)) {
  if (handle_ == nullptr) erro_ = dlerror();
}

void* Biblioteca::Procurar(const char* nome) const { return dlsym(handle_, nome); }

void Biblioteca::Descarregar() {
  if (handle_ != nullptr) dlclose(handle_);
  handle_ = nullptr;
}

bool EstaCarregada(const std::string& arquivo) {
  // RTLD_NOLOAD returns a handle only for a library already in the process, but it adds a
  // reference, which the dlclose below gives back.
  void* h = dlopen(arquivo.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (h != nullptr) dlclose(h);
  return h != nullptr;
}

// The loader has no lookup that loads nothing: a child process loads the
// library, and says where it found it.
std::string OndeOSistemaAcha(const std::string& arquivo) {
  int canal[2];
  if (pipe(canal) != 0) return {};
  const pid_t filho = fork();
  if (filho == 0) {
    close(canal[0]);
    link_map* mapa = nullptr;
    void* h = dlopen(arquivo.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (h != nullptr && dlinfo(h, RTLD_DI_LINKMAP, &mapa) == 0 && mapa != nullptr) {
      const std::size_t n = std::strlen(mapa->l_name);
      if (write(canal[1], mapa->l_name, n) != static_cast<ssize_t>(n)) _exit(1);
    }
    // _exit skips the exit handlers and the stdio buffers the child inherited; exit would run and
    // flush them a second time.
    _exit(0);
  }
  // While the parent keeps its own writing end open, read never reports the end of the data. If
  // fork failed, this close leaves no writer at all, and the result is an empty path.
  close(canal[1]);
  std::string caminho;
  char bloco[256];
  for (ssize_t n; (n = read(canal[0], bloco, sizeof bloco)) > 0;) {
    caminho.append(bloco, static_cast<std::size_t>(n));
  }
  close(canal[0]);
  // Collects the child, which would otherwise remain as a zombie process.
  if (filho > 0) waitpid(filho, nullptr, 0);
  return caminho;
}

Fio::Fio(std::function<void()> corpo)
    : corpo_(std::move(corpo)), handle_(new std::thread(corpo_)) {}

Fio::~Fio() {
  auto* t = static_cast<std::thread*>(handle_);
  t->join();
  delete t;
}

Rastro MedirRastro() {
  Rastro r;
#ifdef QVCONSULTA_COM_ASAN
  // Bytes now allocated according to the sanitizer's own heap; the other branch asks glibc for the
  // same figure.
  r.memoria = __sanitizer_get_current_allocated_bytes();
#else
  r.memoria = mallinfo2().uordblks;
#endif
  return r;
}
#endif

Biblioteca::~Biblioteca() { Descarregar(); }

void ChamarEmFioQueSobreviveADescarga(Biblioteca& biblioteca, const std::function<void()>& corpo) {
  // Goes from 0 to 1 when `corpo` has returned and to 2 when the library is unloaded. The thread
  // stays alive in between, so it ends only after the unload, when nothing may call into the
  // library for it any more. Declared before `fio`, whose destructor waits for the thread that
  // reads it.
  std::atomic<int> etapa{0};
  const Fio fio([&] {
    corpo();
    etapa = 1;
    while (etapa.load() != 2) std::this_thread::yield();
  });
  while (etapa.load() != 1) std::this_thread::yield();
  biblioteca.Descarregar();
  etapa = 2;
}

namespace {
template <class F>
F Entrada(const Biblioteca& b, const char* nome) {
  return reinterpret_cast<F>(b.Procurar(nome));
}
}  // namespace

// An entry point that is not found stays null, which Completo reports. The pointers are valid only
// while the library stays loaded.
Borlndmm::Borlndmm(const Biblioteca& b)
    : GetMem(Entrada<BorlndmmGetMem>(b, BORLNDMM_NAME_GETMEM)),
      FreeMem(Entrada<BorlndmmFreeMem>(b, BORLNDMM_NAME_FREEMEM)),
      ReallocMem(Entrada<BorlndmmReallocMem>(b, BORLNDMM_NAME_REALLOCMEM)),
      AllocMem(Entrada<BorlndmmAllocMem>(b, BORLNDMM_NAME_ALLOCMEM)),
      RegisterLeak(Entrada<BorlndmmRegisterLeak>(b, BORLNDMM_NAME_REGISTERLEAK)),
      UnregisterLeak(Entrada<BorlndmmUnregisterLeak>(b, BORLNDMM_NAME_UNREGISTERLEAK)),
      FalharAlocacao(Entrada<void (*)(long, int)>(b, "borlndmm_standin_fail_allocation")),
      BlocosVivos(Entrada<long (*)()>(b, "borlndmm_standin_live_blocks")),
      BlocosFeitos(Entrada<long (*)()>(b, "borlndmm_standin_blocks_made")),
      Alocacoes(Entrada<long (*)()>(b, "borlndmm_standin_allocations")),
      TamanhoBloco(Entrada<long (*)(void*)>(b, "borlndmm_standin_block_size")),
      LiberacoesRecusadas(Entrada<long (*)()>(b, "borlndmm_standin_refused_frees")),
      ReferenciasHeap(Entrada<long (*)()>(b, "borlndmm_standin_heap_refs")) {}

bool Borlndmm::Completo() const {
  return GetMem && FreeMem && ReallocMem && AllocMem && RegisterLeak && UnregisterLeak &&
         FalharAlocacao && BlocosVivos && BlocosFeitos && Alocacoes && TamanhoBloco &&
         LiberacoesRecusadas && ReferenciasHeap;
}

namespace {
template <class T>
T Ler(const char16_t* texto, std::ptrdiff_t posicao) {
  T valor;
  // Copied and not read through a cast pointer, so the field may stand at an unaligned address.
  std::memcpy(&valor, reinterpret_cast<const char*>(texto) + posicao, sizeof valor);
  return valor;
}

// Works on the count in place, 8 bytes before the characters, so the block has to be aligned for a
// 32-bit integer.
std::atomic_ref<std::int32_t> ContagemAtomica(char16_t* texto) {
  return std::atomic_ref<std::int32_t>(
      *reinterpret_cast<std::int32_t*>(reinterpret_cast<char*>(texto) - 8));
}

// Writes the fields at fixed distances before the characters: code page at -12, element size at
// -10, count at -8, length at -4. The length is in UTF-16 units: "abc" gets 3, takes 6 bytes and
// has its two zero bytes at offset 6.
void Escrever(char* bloco, std::u16string_view texto, std::int32_t contagem) {
  const std::uint16_t pagina = 1200;
  const std::uint16_t elemento = 2;
  const auto comprimento = static_cast<std::int32_t>(texto.size());
  char* caracteres = bloco + kCabecalho;
  std::memcpy(caracteres - 12, &pagina, sizeof pagina);
  std::memcpy(caracteres - 10, &elemento, sizeof elemento);
  std::memcpy(caracteres - 8, &contagem, sizeof contagem);
  std::memcpy(caracteres - 4, &comprimento, sizeof comprimento);
  // Byte by byte: a block made off its alignment still gets its characters.
  std::memcpy(caracteres, texto.data(), texto.size() * 2);
  std::memset(caracteres + texto.size() * 2, 0, 2);
}
}  // namespace

std::uint16_t PaginaCodigo(const char16_t* t) { return Ler<std::uint16_t>(t, -12); }
std::uint16_t TamanhoElemento(const char16_t* t) { return Ler<std::uint16_t>(t, -10); }
std::int32_t Contagem(const char16_t* t) { return Ler<std::int32_t>(t, -8); }
std::int32_t Comprimento(const char16_t* t) { return Ler<std::int32_t>(t, -4); }

std::u16string_view Vista(const char16_t* texto) {
  // The empty string is a null pointer, with no header to read a length from.
  if (texto == nullptr) return {};
  return {texto, static_cast<std::size_t>(Comprimento(texto))};
}

// Returns a string with one reference, which the caller releases with Soltar. Null means the empty
// string as well as a refused allocation. "abc" asks for kCabecalho + 8 bytes: three characters
// and the terminator.
char16_t* NovoTexto(const Borlndmm& mm, std::u16string_view texto) {
  if (texto.empty()) return nullptr;
  auto* bloco = static_cast<char*>(
      mm.GetMem(static_cast<std::intptr_t>(kCabecalho + (texto.size() + 1) * 2)));
  if (bloco == nullptr) return nullptr;
  Escrever(bloco, texto, 1);
  return reinterpret_cast<char16_t*>(bloco + kCabecalho);
}

void Referenciar(char16_t* texto) {
  // A negative count marks a constant, which is never changed. Soltar follows the same rule.
  if (texto != nullptr && Contagem(texto) >= 0) ContagemAtomica(texto).fetch_add(1);
}

void Soltar(const Borlndmm& mm, char16_t* texto) {
  if (texto == nullptr || Contagem(texto) < 0) return;
  // fetch_sub returns the count from before, so 1 means that this was the last reference. The
  // address to free is the start of the block, kCabecalho bytes before the characters.
  if (ContagemAtomica(texto).fetch_sub(1) == 1) {
    mm.FreeMem(reinterpret_cast<char*>(texto) - kCabecalho);
  }
}

// Sixteen bytes stand in front of the block, where a memory manager may look
// for a header of its own when it is handed the block.
TextoProprio::TextoProprio(std::u16string_view texto, std::int32_t contagem, std::size_t desvio)
    : memoria_((16 + desvio + kCabecalho + (texto.size() + 1) * 2 + 3) / 4) {
  // A `desvio` other than 0 shifts the whole block, header and characters, off its usual
  // alignment. The memory belongs to this object, so the text is valid only as long as the object
  // is.
  auto* bloco = reinterpret_cast<char*>(memoria_.data()) + 16 + desvio;
  Escrever(bloco, texto, contagem);
  caracteres_ = reinterpret_cast<char16_t*>(bloco + kCabecalho);
}

#ifdef _WIN32
namespace {
// A structured exception cannot be caught by C++ code built with DWARF
// unwinding. A vectored handler sees it first and jumps back to the caller's
// setjmp; msvcrt's longjmp unwinds the frames of the raise on its way.
struct Capturada {
  unsigned long codigo;
  char mensagem[256];
  const char* origem;
};
// Set only while Chamar is inside the exported function. The handler serves the whole process, so
// being thread-local keeps it from jumping on behalf of a thread that is not in such a call.
thread_local std::jmp_buf* retorno = nullptr;
thread_local Capturada capturada;

LONG CALLBACK Tratador(EXCEPTION_POINTERS* e) {
  const EXCEPTION_RECORD& r = *e->ExceptionRecord;
  // Any other exception, or one raised outside Chamar, goes on to the handlers that follow.
  if (retorno == nullptr || r.ExceptionCode != kCodigoFalha) return EXCEPTION_CONTINUE_SEARCH;
  capturada.codigo = r.ExceptionCode;
  capturada.mensagem[0] = '\0';
  capturada.origem = nullptr;
  // The first parameter is the address of the text, the second its length. The text is copied
  // here, while the frames of the raise still exist.
  if (r.NumberParameters >= 2) {
    const auto* texto = reinterpret_cast<const char*>(r.ExceptionInformation[0]);
    capturada.origem = texto;
    // Leaves room for the terminator: a text of 300 characters is cut to 255.
    const std::size_t n = std::min<std::size_t>(r.ExceptionInformation[1], 255);
    std::memcpy(capturada.mensagem, texto, n);
    capturada.mensagem[n] = '\0';
  }
  std::longjmp(*retorno, 1);
}
}  // namespace

Falha Chamar(Exportada f, char16_t** Result, const char16_t* Params) {
  // A static, so the handler is installed once, at the first call; the 1 puts it ahead of the
  // vectored handlers already there.
  static const PVOID instalado = AddVectoredExceptionHandler(1, Tratador);
  (void)instalado;
  std::jmp_buf alvo;
  // Returns 0 when the jump target is set and 1 when Tratador jumps back, which leads to the code
  // after the block.
  if (setjmp(alvo) == 0) {
    retorno = &alvo;
    f(Result, Params);
    // Cleared on both ways out, because `alvo` lives in this frame: a pointer left behind would
    // make the handler jump into a function that has already returned.
    retorno = nullptr;
    return {};
  }
  retorno = nullptr;
  Falha falha{true, false, false, capturada.codigo, {}, capturada.origem};
  std::memcpy(falha.mensagem, capturada.mensagem, sizeof falha.mensagem);
  return falha;
}
#else
namespace {
Falha Falhou(bool sem_memoria, bool argumento_invalido, const char* mensagem) {
  Falha falha{true, sem_memoria, argumento_invalido, 0, {}, nullptr};
  // Cuts a longer message to the size of the field and terminates it.
  std::snprintf(falha.mensagem, sizeof falha.mensagem, "%s", mensagem);
  return falha;
}
}  // namespace

Falha Chamar(Exportada f, char16_t** Result, const char16_t* Params) {
  try {
    f(Result, Params);
    return {};
  } catch (const std::bad_alloc& e) {
    return Falhou(true, false, e.what());
  } catch (const std::invalid_argument& e) {
    return Falhou(false, true, e.what());
  } catch (const std::exception& e) {
    return Falhou(false, false, e.what());
  }
}
#endif

std::u16string U16(std::string_view s) {
  std::u16string r;
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    // Takes the length from the first byte and expects well-formed UTF-8. C3 A9 gives n = 2 and v
    // = 3, then (3 << 6) | 0x29 = 0xE9.
    const int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t v = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k < n && i + k < s.size(); ++k) {
      v = (v << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    }
    i += n;
    // Beyond 16 bits the character becomes a surrogate pair: 0x1F600 less 0x10000 is 0xF600, which
    // gives D83D and DE00.
    if (v >= 0x10000) {
      v -= 0x10000;
      r += static_cast<char16_t>(0xD800 + (v >> 10));
      r += static_cast<char16_t>(0xDC00 + (v & 0x3FF));
    } else {
      r += static_cast<char16_t>(v);
    }
  }
  return r;
}

std::string U8(std::u16string_view s) {
  std::string r;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char32_t v = s[i];
    // Joins a surrogate pair and steps over its second half: D83D DE00 becomes 0x1F600. A
    // surrogate without its partner is kept and written as three bytes, D800 as ED A0 80, so it
    // stays visible in the result.
    if (v >= 0xD800 && v < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
      v = 0x10000 + ((v - 0xD800) << 10) + (s[++i] - 0xDC00);
    }
    if (v < 0x80) {
      r += static_cast<char>(v);
    } else if (v < 0x800) {
      r += static_cast<char>(0xC0 | (v >> 6));
      r += static_cast<char>(0x80 | (v & 0x3F));
    } else if (v < 0x10000) {
      r += static_cast<char>(0xE0 | (v >> 12));
      r += static_cast<char>(0x80 | ((v >> 6) & 0x3F));
      r += static_cast<char>(0x80 | (v & 0x3F));
    } else {
      r += static_cast<char>(0xF0 | (v >> 18));
      r += static_cast<char>(0x80 | ((v >> 12) & 0x3F));
      r += static_cast<char>(0x80 | ((v >> 6) & 0x3F));
      r += static_cast<char>(0x80 | (v & 0x3F));
    }
  }
  return r;
}

std::string LerArquivo(const std::string& caminho) {
  // Binary, so that line ends arrive as they are in the file. If it cannot be opened, the result
  // is empty.
  std::ifstream f(caminho, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// Counts occurrences that do not overlap, since the search goes on behind each match: "aa" is
// found once in "aaa". `parte` must not be empty, or the search would never advance.
std::size_t Contar(std::u16string_view texto, std::u16string_view parte) {
  std::size_t n = 0;
  for (auto p = texto.find(parte); p != texto.npos; p = texto.find(parte, p + parte.size())) ++n;
  return n;
}

}  // namespace hospedeiro
