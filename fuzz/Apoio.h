// What the fuzz targets share: a check that stops the run with a message,
// and the reading of the input bytes as UTF-16 text.
#ifndef QVCONSULTA_FUZZ_APOIO_H_
#define QVCONSULTA_FUZZ_APOIO_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace qvconsulta::fuzz {

// Aborts, so that libFuzzer keeps the input and the replay program fails.
[[noreturn]] inline void Falhar(const char* condicao, const char* arquivo, int linha) {
  std::fprintf(stderr, "%s:%d: check failed: %s\n", arquivo, linha, condicao);
  std::fflush(stderr);
  std::abort();
}

// The bytes as little-endian UTF-16 code units; an odd last byte is left out.
inline std::u16string TextoDeBytes(const std::uint8_t* dados, std::size_t tamanho) {
  std::u16string texto(tamanho / 2, u'\0');
  for (std::size_t i = 0; i < texto.size(); ++i) {
    texto[i] = static_cast<char16_t>(dados[2 * i] | dados[2 * i + 1] << 8);
  }
  return texto;
}

}  // namespace qvconsulta::fuzz

// For the checks' own loops over a whole query: their coverage would steer
// libFuzzer by nothing of the library's and, traced, cost most of a run.
#if defined(__clang__)
#define QVC_SEM_COBERTURA __attribute__((no_sanitize("coverage")))
#else
#define QVC_SEM_COBERTURA
#endif

// Checked in every build: the fuzz targets never run with NDEBUG semantics.
#define QVC_VERIFICAR(condicao) \
  ((condicao) ? static_cast<void>(0) : ::qvconsulta::fuzz::Falhar(#condicao, __FILE__, __LINE__))

#endif  // QVCONSULTA_FUZZ_APOIO_H_
