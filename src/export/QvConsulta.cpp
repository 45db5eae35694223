// QvConsulta: the module's one export. It reads the caller's parameter text in
// place, has the core write the query straight into a new boundary string (one
// allocation per call) and hands that over as its last step.
#include "QvConsulta.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

#include "GerenciadorMemoria.h"
#include "TextoBorda.h"
#include "qvconsulta/interno/ValoresJson.h"
#include "qvconsulta/uClassesCompartilhadas.h"
#include "qvconsulta/uConsulta.h"

#ifdef _WIN32
#include <windows.h>

#include "RegistroFios.h"
#endif

namespace qvconsulta::borda {
namespace {

// The core writes the query into the block this reserves, a new one when
// the composition asks for more room; the block is owned here until it is
// handed over. The block handed over holds the text and at most a small slack
// (Folga): a text written into a first room larger than that has its block
// cut to its length through the memory manager.
class DestinoBorda final : public DestinoAjustavel {
 public:
  // What a room held before is given up (DestinoAjustavel): the block is
  // released, not resized, so that nothing of it is copied.
  char16_t* Reservar(std::size_t capacidade) override {
    texto_ = TextoBorda();
    texto_ = TextoBorda::Novo(capacidade);
    capacidade_ = capacidade;
    return capacidade == 0 ? &sem_caracteres_ : texto_.Caracteres();
  }
  void Ajustar(std::size_t comprimento) override {
    if (capacidade_ - comprimento > Folga(comprimento)) {
      texto_.Redimensionar(comprimento);
    } else {
      texto_.Encurtar(comprimento);
    }
  }

  // The room a block may hold beyond its text, in code units: an eighth of
  // the text, or 1 KiB for a short one.
  static std::size_t Folga(std::size_t comprimento) {
    return std::max(comprimento / 8, std::size_t{512});
  }

  TextoBorda Entregar() noexcept { return std::move(texto_); }

 private:
  TextoBorda texto_;
  std::size_t capacidade_ = 0;
  char16_t sem_caracteres_ = u'\0';
};

void Compor(char16_t** Result, const char16_t* Params) {
  // Everything checkable is checked before anything is counted or allocated.
  if (Result == nullptr) throw std::invalid_argument("Invalid argument: Result is null");
  if (reinterpret_cast<std::uintptr_t>(Result) % alignof(char16_t*) != 0) {
    throw std::invalid_argument("Invalid argument: Result is not aligned to " +
                                std::to_string(alignof(char16_t*)) + " bytes");
  }
  TextoBorda::Verificar(*Result, "Result");
  TextoBorda::Verificar(Params, "Params");
  const TextoBorda parametros = TextoBorda::Referenciar(Params);
  DestinoBorda destino;
  ConsultaExecutivaGeral(parametros.Vista(), destino);
  Armazenar(*Result, destino.Entregar());
}

#ifdef _WIN32
// The structured exception a failed call raises on Windows: a customer code
// (bit 29), severity error, "QVC" in the low bytes. Parameters:
//   [0] address of the message, NUL-terminated, in the calling thread's
//       record: valid until that thread's next call of the module, until
//       the thread ends or until the module is unloaded;
//   [1] its length in bytes.
// A C++ exception must never unwind into the host's frames (for a host of
// another run-time that is a crash), and a structured exception skips every
// C++ frame it passes, so the export raises it only after every destructor
// of the call has run.
constexpr DWORD kCodigoExcecao = 0xE0515643;

// What a failure says when the thread has no room for its own message: no
// record could be made for it, which only memory running out does.
constexpr char kSemRegistro[] = "Out of memory";

[[noreturn]] void LevantarFalha(const char* mensagem) {
  const ULONG_PTR argumentos[2] = {reinterpret_cast<ULONG_PTR>(mensagem), std::strlen(mensagem)};
  RaiseException(kCodigoExcecao, EXCEPTION_NONCONTINUABLE, 2, argumentos);
  std::terminate();
}

// The message, copied into the calling thread's record.
const char* GuardarMensagem(const char* mensagem) noexcept {
  char* guardada = MensagemDoFio();
  if (guardada == nullptr) return kSemRegistro;
  std::snprintf(guardada, kTamanhoMensagem, "%s", mensagem);
  return guardada;
}
#endif

}  // namespace

void Anexar() { InstalarGerenciador(); }

void Desanexar() {
  if (detalhe::ValoresJsonVivos() != 0) {
    std::fputs("Memory leak\n", stderr);
#ifdef _WIN32
    OutputDebugStringA("Memory leak");
#endif
  }
  DesinstalarGerenciador();
}

}  // namespace qvconsulta::borda

#ifdef _WIN32
extern "C" void QVCONSULTA_STDCALL DLLConsultaExecutivaGeral(char16_t** Result,
                                                             const char16_t* Params) {
  using namespace qvconsulta::borda;
  const char* mensagem = nullptr;
  try {
    Compor(Result, Params);
    return;
  } catch (const std::exception& e) {
    mensagem = GuardarMensagem(e.what());
  } catch (...) {
    mensagem = GuardarMensagem("Unknown exception");
  }
  // Outside the handlers: the C++ exception is finished before the
  // structured one starts.
  LevantarFalha(mensagem);
}
#else
extern "C" void DLLConsultaExecutivaGeral(char16_t** Result, const char16_t* Params) {
  qvconsulta::borda::Compor(Result, Params);
}
#endif
