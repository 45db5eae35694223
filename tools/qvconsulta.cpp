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

#ifdef _WIN32
#include <fcntl.h>  // _O_BINARY
#include <io.h>     // _setmode
#endif

#include "Explicacao.h"
#include "Utf8.h"
#include "qvconsulta/qvconsulta.h"

namespace {

namespace fe = qvconsulta::ferramenta;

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
    "mapping; 2 when the input cannot be read or is not UTF-8, or on a usage error.\n";

struct Opcoes {
  bool pretty = false;
  bool params = false;
  bool explain = false;
  bool json = false;
  bool strict = false;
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

// Under --strict: what makes the run fail, for standard error; empty when nothing does.
std::string Estrito(const qvconsulta::DiagnosticoParametros& d) {
  std::size_t avisos = 0;
  for (const qvconsulta::Aviso& a : d.avisos) {
    if (a.gravidade == qvconsulta::Gravidade::Aviso) ++avisos;
  }
  std::string s;
  if (d.Parou()) {
    s = d.motivo == qvconsulta::MotivoParada::RaizNaoObjeto
            ? fe::ParaUtf8(d.parada)
            : "the mapping stopped at " + fe::ParaUtf8(d.campos[d.campos_mapeados].nome);
  }
  if (avisos != 0) {
    if (!s.empty()) s += "; ";
    s += std::to_string(avisos) + (avisos == 1 ? " warning" : " warnings");
  }
  return s.empty() ? s : "strict: " + s + " (see --explain)";
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  // Bytes in, bytes out: no CR before every LF, no end of input at Ctrl-Z.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#endif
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

  std::string bruto, erro;
  if (!Ler(op.arquivo, bruto, erro)) return Falha(erro);
  std::size_t posicao = 0;
  std::optional<std::u16string> texto = fe::DeUtf8(bruto, posicao);
  if (!texto) {
    return Falha("input is not valid UTF-8 (byte offset " + std::to_string(posicao) + ")");
  }

  std::string saida;
  std::string estrito;
  if (op.explain || op.strict) {
    const qvconsulta::DiagnosticoParametros d = qvconsulta::DiagnosticarParametros(*texto);
    if (op.explain) {
      saida = op.json ? fe::ParaUtf8(qvconsulta::DiagnosticoEmJson(d)) + '\n' : fe::Explicar(d);
    }
    if (op.strict) estrito = Estrito(d);
  }
  if (op.params) {
    saida = ParametrosJson(qvconsulta::TConsultaGeralPar::FromJson(*texto)) + '\n';
  } else if (!op.explain) {
    const std::u16string sql = qvconsulta::ConsultaExecutivaGeral(*texto);
    saida = fe::ParaUtf8(op.pretty ? qvconsulta::FormatarConsulta(sql) : sql) + '\n';
  }
  std::fwrite(saida.data(), 1, saida.size(), stdout);
  if (std::fflush(stdout) != 0) return Falha("cannot write standard output");
  if (!estrito.empty()) {
    std::cerr << "qvconsulta: " << estrito << '\n';
    return 1;
  }
  return 0;
}
