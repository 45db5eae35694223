// The module as a host sees it, for the targets that go through the export:
// the stand-in borlndmm and QvConsulta loaded by file name, once, the first
// time an input needs them.
#ifndef QVCONSULTA_FUZZ_MODULO_H_
#define QVCONSULTA_FUZZ_MODULO_H_

#include <string_view>

#include "Apoio.h"
#include "Hospedeiro.h"

namespace qvconsulta::fuzz {

struct Modulo {
  hospedeiro::Biblioteca borlndmm{QVCONSULTA_BORLNDMM};
  hospedeiro::Borlndmm mm{borlndmm};
  hospedeiro::Biblioteca modulo{QVCONSULTA_MODULO};
  hospedeiro::Exportada exportada =
      reinterpret_cast<hospedeiro::Exportada>(modulo.Procurar("DLLConsultaExecutivaGeral"));
};

inline const Modulo& Carregado() {
  static const Modulo m;
  if (!m.borlndmm.Carregada()) std::fprintf(stderr, "%s\n", m.borlndmm.Erro().c_str());
  if (!m.modulo.Carregada()) std::fprintf(stderr, "%s\n", m.modulo.Erro().c_str());
  QVC_VERIFICAR(m.mm.Completo() && m.exportada != nullptr);
  return m;
}

// The parameter text as a host passes it: a constant of its own (count -1)
// or a counted block from borlndmm. Null for the empty text either way.
class Parametros {
 public:
  Parametros(const Modulo& m, std::u16string_view texto, bool constante)
      : m_(m),
        constante_(texto, -1),
        contado_(constante ? nullptr : hospedeiro::NovoTexto(m.mm, texto)),
        texto_(texto.empty() ? nullptr
               : constante   ? constante_.Caracteres()
                             : contado_) {
    QVC_VERIFICAR(constante || texto.empty() || contado_ != nullptr);
  }
  ~Parametros() { hospedeiro::Soltar(m_.mm, contado_); }
  Parametros(const Parametros&) = delete;
  Parametros& operator=(const Parametros&) = delete;

  const char16_t* Texto() const { return texto_; }
  // Whether the text holds the count it had before any call.
  bool Intacto() const {
    return texto_ == nullptr || hospedeiro::Contagem(texto_) == (contado_ != nullptr ? 1 : -1);
  }

 private:
  const Modulo& m_;
  hospedeiro::TextoProprio constante_;
  char16_t* contado_;
  const char16_t* texto_;
};

// Calls the export; the call must not fail, and the text it hands over must
// be one counted block of the host layout.
inline void Compor(const Modulo& m, char16_t** resultado, const char16_t* parametros) {
  const hospedeiro::Falha falha = hospedeiro::Chamar(m.exportada, resultado, parametros);
  if (falha.houve) std::fprintf(stderr, "the call failed: %s\n", falha.mensagem);
  QVC_VERIFICAR(!falha.houve);
  const char16_t* r = *resultado;
  QVC_VERIFICAR(r != nullptr);
  QVC_VERIFICAR(hospedeiro::Contagem(r) == 1);
  QVC_VERIFICAR(hospedeiro::PaginaCodigo(r) == 1200 && hospedeiro::TamanhoElemento(r) == 2);
  QVC_VERIFICAR(hospedeiro::Comprimento(r) > 0 && r[hospedeiro::Comprimento(r)] == u'\0');
}

}  // namespace qvconsulta::fuzz

// libFuzzer calls this before it takes stock of the instrumented code: loaded
// here, the module's code counts for coverage from the first input. (The
// replay program does not call it; there the first input loads them.)
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qvconsulta::fuzz::Carregado();
  return 0;
}

#endif  // QVCONSULTA_FUZZ_MODULO_H_
