// The tool's input and output: the parameter text read whole, and standard
// output written through checked writes only.
#ifndef QVCONSULTA_TOOLS_ENTRADASAIDA_H_
#define QVCONSULTA_TOOLS_ENTRADASAIDA_H_

#include <optional>
#include <string>
#include <string_view>

#include "qvconsulta/interno/Codificacao.h"

namespace qvconsulta::ferramenta {

// Says `mensagem` on standard error as the tool's one line; returns 2, the
// exit status of usage and input errors.
int Falha(const std::string& mensagem);

// The whole input, read and closed before anything is written (standard input,
// named "-", stays open); on failure, nothing, after saying why on standard
// error.
std::optional<std::string> Ler(const std::string& arquivo);

// A write to standard output failed with this errno; main says so.
struct FalhaEscrita {
  int erro;
};

// Writes to standard output; throws FalhaEscrita when it cannot.
void EscreverSaida(std::string_view bytes);

// Hands over what `saida` holds and flushes and closes standard output:
// everything written reaches it, or FalhaEscrita is thrown.
void FecharSaida(detalhe::EscritorUtf8& saida);

}  // namespace qvconsulta::ferramenta

#endif  // QVCONSULTA_TOOLS_ENTRADASAIDA_H_
