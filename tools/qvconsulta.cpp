// qvconsulta: composes the executive general query from a JSON parameter text.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

#include "Utf8.h"
#include "qvconsulta/qvconsulta.h"

namespace {

namespace fe = qvconsulta::ferramenta;

constexpr const char* kUso =
    "usage: qvconsulta [--params] [FILE|-]\n"
    "\n"
    "Reads a JSON parameter text (UTF-8) from FILE, or from standard input when\n"
    "FILE is - or missing, and prints the composed SQL query (UTF-8, one line).\n"
    "\n"
    "  --params    print the parameter record the text maps to, as one JSON object\n"
    "  --help      show this help and exit\n"
    "  --version   show the version and exit\n"
    "\n"
    "Exit status: 0 on success, 2 when the input cannot be read or is not UTF-8,\n"
    "or on a usage error.\n";

struct Opcoes {
  bool params = false;
  std::string arquivo = "-";
};

int Falha(const std::string& mensagem) {
  std::cerr << "qvconsulta: " << mensagem << '\n';
  return 2;
}

bool Ler(const std::string& arquivo, std::string& conteudo, std::string& erro) {
  if (arquivo == "-") {
    std::ostringstream s;
    s << std::cin.rdbuf();
    if (std::cin.bad()) {
      erro = "cannot read standard input";
      return false;
    }
    conteudo = std::move(s).str();
    return true;
  }
  std::ifstream f(arquivo, std::ios::binary);
  if (!f) {
    erro = "cannot read '" + arquivo + "': " + std::strerror(errno);
    return false;
  }
  conteudo.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  if (f.bad()) {
    erro = "cannot read '" + arquivo + "'";
    return false;
  }
  return true;
}

std::string ParametrosJson(const qvconsulta::TConsultaGeralPar& par) {
  std::string out = "{";
  bool primeiro = true;
  qvconsulta::VisitarCampos(par, [&](std::u16string_view nome, const auto& valor) {
    if (!primeiro) out += ',';
    primeiro = false;
    out += fe::JsonTexto(nome);
    out += ':';
    using V = std::decay_t<decltype(valor)>;
    if constexpr (std::is_same_v<V, bool>) {
      out += valor ? "true" : "false";
    } else if constexpr (std::is_same_v<V, std::int32_t>) {
      out += std::to_string(valor);
    } else {
      out += fe::JsonTexto(valor);
    }
  });
  out += '}';
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  Opcoes op;
  bool arquivo_dado = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a == "--help" || a == "-h") {
      std::cout << kUso;
      return 0;
    }
    if (a == "--version") {
      std::cout << "qvconsulta " << QVCONSULTA_VERSAO << '\n';
      return 0;
    }
    if (a == "--params") {
      op.params = true;
    } else if (a.size() > 1 && a[0] == '-') {
      return Falha("unknown option '" + std::string(a) + "' (see --help)");
    } else if (arquivo_dado) {
      return Falha("more than one input file (see --help)");
    } else {
      op.arquivo = a;
      arquivo_dado = true;
    }
  }

  std::string bruto, erro;
  if (!Ler(op.arquivo, bruto, erro)) return Falha(erro);
  std::size_t posicao = 0;
  std::optional<std::u16string> texto = fe::DeUtf8(bruto, posicao);
  if (!texto) {
    return Falha("input is not valid UTF-8 (byte offset " + std::to_string(posicao) + ")");
  }

  std::string saida;
  if (op.params) {
    saida = ParametrosJson(qvconsulta::TConsultaGeralPar::FromJson(*texto));
  } else {
    saida = fe::ParaUtf8(qvconsulta::ConsultaExecutivaGeral(*texto));
  }
  saida += '\n';
  std::fwrite(saida.data(), 1, saida.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : Falha("cannot write standard output");
}
