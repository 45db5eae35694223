// The tool's input and output.
#include "EntradaSaida.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace qvconsulta::ferramenta {

namespace {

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

}  // namespace

int Falha(const std::string& mensagem) {
  std::fprintf(stderr, "qvconsulta: %s\n", mensagem.c_str());
  return 2;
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
    if (std::fclose(f.release()) != 0 && erro == 0) erro = ErroOu(EIO);
  }
  if (erro != 0) {
    Falha("cannot read '" + arquivo + "': " + std::strerror(erro));
    return std::nullopt;
  }
  return conteudo;
}

void EscreverSaida(std::string_view bytes) {
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) {
    throw FalhaEscrita{ErroOu(EIO)};
  }
}

void FecharSaida(detalhe::EscritorUtf8& saida) {
  saida.Concluir();
  errno = 0;
  if (std::ferror(stdout) || std::fflush(stdout) != 0) throw FalhaEscrita{ErroOu(EIO)};
  errno = 0;
  if (std::fclose(stdout) != 0) throw FalhaEscrita{ErroOu(EIO)};
}

}  // namespace qvconsulta::ferramenta
