// The tool's input and output.
#include "EntradaSaida.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace qvconsulta::ferramenta {

namespace {

// Reads the tool's input whole and sends its output through checked calls, turning failures into a
// line on standard error or a thrown errno. LerParametros takes the bytes from Ler and converts
// them to UTF-16. SaidaEmArquivo puts a file in place of descriptor 1 and records its name in a
// string shared with NomeSaida. FecharSaida comes last, since it closes stdout. The stdio calls
// may fail without setting errno, so it is cleared before them and a fallback stands in for zero.
int ErroOu(int padrao) { return errno != 0 ? errno : padrao; }

std::string& Nome() {
  static std::string nome = "standard output";
  return nome;
}

// Appends the rest of `f` to `conteudo`: 0, or the errno of the read that failed.
int LerTudo(std::FILE* f, std::string& conteudo) {
  char bloco[1 << 16];
  for (;;) {
    errno = 0;
    const std::size_t n = std::fread(bloco, 1, sizeof bloco, f);
    if (n < sizeof bloco && std::ferror(f)) return ErroOu(EIO);
    conteudo.append(bloco, n);
    // A short read without an error is the end. A file of exactly 65536 bytes fills the first read
    // and ends on a second one that returns 0.
    if (n < sizeof bloco) return 0;
  }
}

}  // namespace

int Falha(const std::string& mensagem) {
  std::fprintf(stderr, "qvconsulta: %s\n", mensagem.c_str());
  return 2;
}

int AbrirDescritoresPadrao() {
#ifndef _WIN32
  for (int d = 0; d <= 2; ++d) {
    if (fcntl(d, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number is d, since those below it are open.
    const int aberto = open("/dev/null", d == 0 ? O_WRONLY : O_RDONLY);
    if (aberto != d) {
      const int erro = aberto == -1 ? errno : EBADF;
      if (aberto != -1) close(aberto);
      return Falha(std::string("cannot open /dev/null in place of closed descriptor ") +
                   std::to_string(d) + ": " + std::strerror(erro));
    }
  }
#endif
  return 0;
}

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
    // release() keeps the unique_ptr from closing the file a second time. A close error counts
    // only when the read went well, so the first failure is the one reported.
    if (std::fclose(f.release()) != 0 && erro == 0) erro = ErroOu(EIO);
  }
  if (erro != 0) {
    Falha("cannot read '" + arquivo + "': " + std::strerror(erro));
    return std::nullopt;
  }
  return conteudo;
}

std::optional<TextoParametros> LerParametros(const std::string& arquivo) {
  std::optional<TextoParametros> lido;
  const std::optional<std::string> bruto = Ler(arquivo);
  if (!bruto) return lido;
  std::size_t posicao = 0;
  std::optional<std::u16string> texto = detalhe::DeUtf8(*bruto, posicao);
  if (!texto) {
    // Neither byte of a UTF-16 byte order mark is ever in UTF-8.
    const std::string_view inicio = std::string_view(*bruto).substr(0, 2);
    if (inicio == "\xFF\xFE" || inicio == "\xFE\xFF") {
      Falha(std::string("input is UTF-16, not UTF-8 (it starts with the byte order mark ") +
            (inicio[0] == '\xFF' ? "FF FE" : "FE FF") + ")");
    } else {
      Falha("input is not valid UTF-8 (byte offset " + std::to_string(posicao) + ")");
    }
    return lido;
  }
  // Filled only once the conversion succeeded, so the earlier returns hand back nothing.
  lido.emplace();
  lido->texto = std::move(*texto);
  // Only U+0000 has a zero byte in UTF-8.
  if (const std::size_t nul = bruto->find('\0'); nul != std::string::npos) lido->nul = nul;
  return lido;
}

std::string AvisoNul(std::size_t byte) {
  return "the text ends at a NUL at byte " + std::to_string(byte) + ": what follows is not read";
}

int SaidaEmArquivo(const std::string& arquivo) {
  // What stdout still buffers must reach the old descriptor before 1 changes.
  std::fflush(stdout);
  errno = 0;
#ifdef _WIN32
  const int d =
      _open(arquivo.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
  const bool posto = d != -1 && _dup2(d, 1) == 0;
#else
  // O_CLOEXEC holds for `d` alone: dup2 does not copy it, so descriptor 1 stays open in child
  // processes.
  const int d = open(arquivo.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  const bool posto = d != -1 && dup2(d, 1) == 1;
#endif
  // Saved before the close below, which may change errno.
  const int erro = ErroOu(EIO);
  if (d != -1) {
#ifdef _WIN32
    _close(d);
#else
    close(d);
#endif
  }
  if (!posto) return Falha("cannot write '" + arquivo + "': " + std::strerror(erro));
  Nome() = "'" + arquivo + "'";
  return 0;
}

const std::string& NomeSaida() { return Nome(); }

void EscreverSaida(std::string_view bytes) {
  errno = 0;
  // stdout may buffer, so a full count does not prove that the bytes arrived; FecharSaida finds
  // the later failures.
  if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) {
    throw FalhaEscrita{ErroOu(EIO)};
  }
}

void FecharSaida(detalhe::EscritorUtf8& saida) {
  saida.Finalizar();
  errno = 0;
  // ferror also catches a write that failed earlier, which a flush with nothing left to write
  // would not report.
  if (std::ferror(stdout) || std::fflush(stdout) != 0) throw FalhaEscrita{ErroOu(EIO)};
  errno = 0;
  if (std::fclose(stdout) != 0) throw FalhaEscrita{ErroOu(EIO)};
}

}  // namespace qvconsulta::ferramenta
