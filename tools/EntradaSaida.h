// The tool's input and output: the standard descriptors made safe, the
// parameter text read whole, and standard output written through checked
// writes only.
#ifndef QVCONSULTA_TOOLS_ENTRADASAIDA_H_
#define QVCONSULTA_TOOLS_ENTRADASAIDA_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "qvconsulta/interno/Codificacao.h"

namespace qvconsulta::ferramenta {

// Says `mensagem` on standard error as the tool's one line; returns 2, the
// exit status of usage and input errors.
int Falha(const std::string& mensagem);

// Makes sure descriptors 0, 1 and 2 are open, before anything opens a file
// or a connection: a closed one's number would go to the next file or socket
// opened, and what the tool writes to standard output or standard error
// would land there (the rows of `run` in the database's socket). A closed one
// gets /dev/null, opened against its use (standard input for writing, the
// others for reading), so that using it fails with EBADF as on the closed
// descriptor. Returns 0, or 2 after saying why when one cannot be opened.
// Windows needs nothing: its C run-time keeps 0, 1 and 2 for the standard
// handles whether or not they are valid, and sockets take no descriptors.
int AbrirDescritoresPadrao();

// The whole input, read and closed before anything is written (standard input,
// named "-", stays open); on failure, nothing, after saying why on standard
// error.
std::optional<std::string> Ler(const std::string& arquivo);

// A parameter text as the module reads it, and where a NUL in it ends what
// the module reads (the JSON reader stops at the first one).
struct TextoParametros {
  std::u16string texto;
  std::optional<std::size_t> nul;  // the NUL's byte offset in the input
};

// The parameter text of `arquivo` ("-": standard input), which must be
// UTF-8; a UTF-16 text is named as such. On failure, nothing, after saying
// why on standard error.
std::optional<TextoParametros> LerParametros(const std::string& arquivo);

// The line that says where a NUL ends the text the module reads.
std::string AvisoNul(std::size_t byte);

// Makes `arquivo`, created or made empty, the tool's standard output:
// everything written to standard output goes there, and a failure to write
// names it. Returns 0, or 2 after saying why when it cannot be opened.
int SaidaEmArquivo(const std::string& arquivo);

// What a failure to write names: "standard output", or the file that
// SaidaEmArquivo made standard output, in quotes.
const std::string& NomeSaida();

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
