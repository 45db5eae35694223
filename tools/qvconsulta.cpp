// qvconsulta: composes the executive general query from a JSON parameter text.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

#ifdef _WIN32
#include <fcntl.h>  // _O_BINARY
#include <io.h>     // _setmode
#endif

#include "Explicacao.h"
#include "qvconsulta/interno/Codificacao.h"
#include "qvconsulta/qvconsulta.h"
#include "qvconsulta/versao.h"

namespace {

namespace fe = qvconsulta::ferramenta;
namespace tx = qvconsulta::detalhe;

constexpr const char* kUso =
    "usage: qvconsulta [--pretty | --params | --explain [--json]] [--strict] [FILE|-]\n"
    "\n"
    "Reads a JSON parameter text (UTF-8) from FILE, or from standard input when\n"
    "FILE is - or missing, and prints the composed SQL query (UTF-8, one line).\n"
    "\n"
    "  --pretty    print the same query laid out one clause per line, for reading\n"
    "              and diffing (only blanks differ from the exact text)\n"
    "  --params    print the parameter record the text maps to, as one JSON object\n"
    "  --explain   print what the text does instead: how each field was mapped,\n"
    "              where and why the mapping stopped, members that match no field,\n"
    "              the branches of the query, and warnings about the SQL\n"
    "  --json      with --explain: the same as one JSON object, for scripts\n"
    "  --strict    exit with status 1, after printing, when the text draws a\n"
    "              warning or stops the mapping (notes do not count)\n"
    "  --help      show this help and exit\n"
    "  --version   show the version and exit\n"
    "\n"
    "Exit status: 0 on success; 1 when --strict finds warnings or a stopped\n"
    "mapping; 2, with one line on standard error, when the input cannot be read\n"
    "or is not UTF-8, standard output cannot be written, memory runs out, or on\n"
    "a usage error.\n";

struct Opcoes {
  bool pretty = false;
  bool params = false;
  bool explain = false;
  bool json = false;
  bool strict = false;
  std::string arquivo = "-";
};

int Falha(const std::string& mensagem) {
  std::fprintf(stderr, "qvconsulta: %s\n", mensagem.c_str());
  return 2;
}

int ErroOu(int padrao) { return errno != 0 ? errno : padrao; }

// Appends the rest of `f` to `conteudo`: 0, or the errno of the read that failed.
int LerTudo(std::FILE* f, std::string& conteudo) {
  char bloco[1 << 16];
  for (;;) {
    errno = 0;
    const std::size_t n = std::fread(bloco, 1, sizeof bloco, f);
    if (n < sizeof bloco && std::ferror(f)) return ErroOu(EIO);
    conteudo.append(bloco, n);
    if (n < sizeof bloco) return 0;
  }
}

// The whole input, read and closed before anything is written (standard input
// stays open); on failure, nothing, after saying why on standard error.
std::optional<std::string> Ler(const std::string& arquivo) {
  std::string conteudo;
  if (arquivo == "-") {
    if (const int erro = LerTudo(stdin, conteudo); erro != 0) {
      Falha(std::string("cannot read standard input: ") + std::strerror(erro));
      return std::nullopt;
    }
    return conteudo;
  }
  errno = 0;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(arquivo.c_str(), "rb"),
                                                    &std::fclose);
  int erro = f == nullptr ? ErroOu(EIO) : LerTudo(f.get(), conteudo);
  if (f != nullptr) {
    errno = 0;
    if (std::fclose(f.release()) != 0 && erro == 0) erro = ErroOu(EIO);
  }
  if (erro != 0) {
    Falha("cannot read '" + arquivo + "': " + std::strerror(erro));
    return std::nullopt;
  }
  return conteudo;
}

// A write to standard output failed with this errno; main says so.
struct FalhaEscrita {
  int erro;
};

void EscreverSaida(std::string_view bytes) {
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) {
    throw FalhaEscrita{ErroOu(EIO)};
  }
}

// Everything written reaches standard output, or the run fails.
void FecharSaida(tx::EscritorUtf8& saida) {
  saida.Concluir();
  errno = 0;
  if (std::ferror(stdout) || std::fflush(stdout) != 0) throw FalhaEscrita{ErroOu(EIO)};
  errno = 0;
  if (std::fclose(stdout) != 0) throw FalhaEscrita{ErroOu(EIO)};
}

// Under --strict: what makes the run fail, for standard error; empty when nothing does.
std::string Estrito(const qvconsulta::DiagnosticoParametros& d) {
  std::size_t avisos = 0;
  for (const qvconsulta::Aviso& a : d.avisos) {
    if (a.gravidade == qvconsulta::Gravidade::Aviso) ++avisos;
  }
  std::string s;
  if (d.Parou()) {
    s = d.motivo == qvconsulta::MotivoParada::RaizNaoObjeto
            ? tx::ParaUtf8(d.parada)
            : "the mapping stopped at " + tx::ParaUtf8(d.campos[d.campos_mapeados].nome);
  }
  if (avisos != 0) {
    if (!s.empty()) s += "; ";
    s += std::to_string(avisos) + (avisos == 1 ? " warning" : " warnings");
  }
  return s.empty() ? s : "strict: " + s + " (see --explain)";
}

int Executar(int argc, char** argv) {
  tx::EscritorUtf8 saida(EscreverSaida);
  Opcoes op;
  bool arquivo_dado = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a == "--help" || a == "-h") {
      saida.EscreverUtf8(kUso);
      FecharSaida(saida);
      return 0;
    }
    if (a == "--version") {
      saida.EscreverUtf8("qvconsulta " QVCONSULTA_VERSION_STRING "\n");
      FecharSaida(saida);
      return 0;
    }
    if (a == "--params") {
      op.params = true;
    } else if (a == "--explain") {
      op.explain = true;
    } else if (a == "--json") {
      op.json = true;
    } else if (a == "--pretty") {
      op.pretty = true;
    } else if (a == "--strict") {
      op.strict = true;
    } else if (a.size() > 1 && a[0] == '-') {
      return Falha("unknown option '" + std::string(a) + "' (see --help)");
    } else if (arquivo_dado) {
      return Falha("more than one input file (see --help)");
    } else {
      op.arquivo = a;
      arquivo_dado = true;
    }
  }

  if (int(op.pretty) + int(op.params) + int(op.explain) > 1) {
    return Falha("--pretty, --params and --explain exclude each other (see --help)");
  }
  if (op.json && !op.explain) return Falha("--json goes with --explain (see --help)");

  std::optional<std::u16string> texto;
  {
    const std::optional<std::string> bruto = Ler(op.arquivo);
    if (!bruto) return 2;
    std::size_t posicao = 0;
    texto = tx::DeUtf8(*bruto, posicao);
    if (!texto) {
      return Falha("input is not valid UTF-8 (byte offset " + std::to_string(posicao) + ")");
    }
  }

  std::string estrito;
  if (op.explain || op.strict) {
    const qvconsulta::DiagnosticoParametros d = qvconsulta::DiagnosticarParametros(*texto);
    if (op.explain && op.json) {
      saida.Escrever(qvconsulta::DiagnosticoEmJson(d));
      saida.EscreverUtf8("\n");
    } else if (op.explain) {
      saida.EscreverUtf8(fe::Explicar(d));
    }
    if (op.strict) estrito = Estrito(d);
  }
  if (op.params) {
    const qvconsulta::TConsultaGeralPar par = qvconsulta::TConsultaGeralPar::FromJson(*texto);
    texto.reset();
    saida.Escrever(qvconsulta::ParametrosEmJson(par));
    saida.EscreverUtf8("\n");
  } else if (!op.explain) {
    const std::u16string sql = qvconsulta::ConsultaExecutivaGeral(*texto);
    texto.reset();
    if (op.pretty) {
      qvconsulta::FormatarConsulta(sql, [&saida](std::u16string_view s) { saida.Escrever(s); });
    } else {
      saida.Escrever(sql);
    }
    saida.EscreverUtf8("\n");
  }
  FecharSaida(saida);
  if (!estrito.empty()) {
    Falha(estrito);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  // Bytes in, bytes out: no CR before every LF, no end of input at Ctrl-Z.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#endif
  // The messages below allocate nothing: they may be all that is left to do.
  try {
    return Executar(argc, argv);
  } catch (const FalhaEscrita& f) {
    std::fprintf(stderr, "qvconsulta: cannot write standard output: %s\n", std::strerror(f.erro));
  } catch (const std::bad_alloc&) {
    std::fputs("qvconsulta: out of memory\n", stderr);
  } catch (const std::length_error&) {
    std::fputs("qvconsulta: out of memory\n", stderr);
  }
  return 2;
}
