// qvconsulta: composes the executive general query from a JSON parameter text.
#include <getopt.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>  // _O_BINARY
#include <io.h>     // _setmode
#endif

#include "Anotacao.h"
#include "EntradaSaida.h"
#include "Execucao.h"
#include "Explicacao.h"
#include "Pagina.h"
#include "qvconsulta/interno/Codificacao.h"
#include "qvconsulta/qvconsulta.h"
#include "qvconsulta/versao.h"

namespace {

namespace fe = qvconsulta::ferramenta;
namespace tx = qvconsulta::detalhe;
using fe::Falha;
using fe::FalhaEscrita;
using fe::FecharSaida;

// The help, which the manual page is made from; its list of branches, which
// the shell completion offers after --branch, is kRamos'.
std::string Uso() {
  // One line per entry of kRamos, in the table's order, so a branch added to the table shows up in
  // the help with no edit here.
  std::string ramos;
  for (const qvconsulta::DescritorRamo& d : qvconsulta::kRamos) {
    // The routine's name is converted to UTF-8 before it is padded, so the width below counts
    // bytes, which match columns only while the names are ASCII.
    std::string rotina = tx::ParaUtf8(d.rotina);
    // The short names line up in one column, and the resize can only lengthen: a name of 20 bytes
    // is padded to 35, while one of 40 becomes 42, keeping two blanks before the short name.
    rotina.resize(std::max<std::size_t>(rotina.size() + 2, 35), ' ');
    ramos += "                    " + rotina + fe::NomeCurtoRamo(d.ramo) + "\n";
  }
  return "Usage: qvconsulta [OPTION]... [FILE|-]\n"
         "  or:  qvconsulta run [OPTION]... [FILE|-]\n"
         "Compose the executive general query from a JSON parameter text; with run,\n"
         "run it on a database through ODBC (qvconsulta run --help tells how).\n"
         "\n"
         "Reads the parameter text (UTF-8) from FILE, or from standard input when FILE\n"
         "is - or missing, and prints the composed SQL query (UTF-8, one line). When the\n"
         "text holds no JSON object or the mapping stops at a member, one line on\n"
         "standard error says so; the query is printed all the same. A NUL byte ends\n"
         "the text the module reads: one line on standard error says where.\n"
         "\n"
         "  -p, --pretty    print the same query laid out one clause per line, for\n"
         "                  reading and diffing (only blanks differ from the exact text)\n"
         "  -a, --annotate  with --pretty: head each branch with a comment line (its\n"
         "                  routine, why the query holds it, the fields it reads) and\n"
         "                  mark each value a field puts into the query as \u00abField:\n"
         "                  value\u00bb; this is for reading, not for running: the marks\n"
         "                  are no SQL, and control characters show as \\uXXXX\n"
         "      --color[=WHEN]\n"
         "                  with --annotate: colour the heads and the marks; WHEN is\n"
         "                  always, never or auto: always for --color alone, and\n"
         "                  without it auto, which colours when standard output is a\n"
         "                  terminal, unless the environment sets NO_COLOR to a\n"
         "                  non-empty value\n"
         "      --branch=NAME\n"
         "                  print one branch of the query alone, as the composition\n"
         "                  writes it: a select that runs alone (with --pretty, laid\n"
         "                  out); NAME is its routine, or its ORIGEM letter, with +\n"
         "                  and the field that adds it for a branch a flag adds:\n" +
         ramos +
         "      --params    print the parameter record the text maps to, as one JSON\n"
         "                  object\n"
         "  -e, --explain   print what the text does instead: how each field was mapped,\n"
         "                  where and why the mapping stopped, members that match no\n"
         "                  field, the branches of the query, and warnings about the SQL\n"
         "  -j, --json      with --explain: the same as one JSON object, for scripts\n"
         "      --html      with --explain: the same as one HTML page to open in a\n"
         "                  browser (self-contained, it fetches nothing): the text with\n"
         "                  each member marked, the record, the branches, and the laid-out\n"
         "                  query with each field's values in its colour; pointing at a\n"
         "                  field shows its member and its values\n"
         "  -s, --strict    exit with status 1, after printing, when the text draws a\n"
         "                  warning, stops the mapping or holds a NUL (notes do not\n"
         "                  count)\n"
         "  -h, --help      show this help and exit\n"
         "  -V, --version   show the version and exit\n"
         "\n"
         "Long options may be abbreviated where that is unambiguous; -- ends the options.\n"
         "A text that holds an unpaired surrogate is written with the three bytes of\n"
         "its code point there, which is not valid UTF-8. What each field of the text\n"
         "does to the query: docs/fields.md, which comes with the README.\n"
         "\n"
         "Environment:\n"
         "  NO_COLOR        when set and not empty, --color=auto does not colour\n"
         "\n"
         "Exit status:\n"
         "  0    success\n"
         "  1    --strict found warnings, a stopped mapping or a NUL\n"
         "  2    the input cannot be read or is not UTF-8 (a UTF-16 text is named as\n"
         "       such), standard output cannot be written, memory runs out, a usage\n"
         "       error, or --branch names no branch of the text's query; one line on\n"
         "       standard error says which\n"
         "\n"
         "Examples:\n"
         "  qvconsulta --pretty report.json\n"
         "      the query of report.json, laid out one clause per line\n"
         "  qvconsulta --explain --html report.json >report.html\n"
         "      what the text does, as a page for a browser\n"
         "  qvconsulta --branch S+nf_honda report.json\n"
         "      the Honda review branch's select alone, to run in psql or sqlite3\n";
}

// QVCONSULTA_VERSION_STRING has to be a string literal, as it is joined to its neighbours by
// adjacency at compile time.
constexpr const char* kVersao =
    "qvconsulta " QVCONSULTA_VERSION_STRING
    "\n"
    "Copyright (c) 2026 The QvConsulta authors.\n"
    "License MIT: <https://opensource.org/licenses/MIT>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

// The command line as parsed, before any check. Executar refuses the combinations that make no
// sense once parsing ends, so the order in which options are given does not matter.
struct Opcoes {
  bool pretty = false;
  bool annotate = false;
  // None means --color was not given, which is not the same as auto: it lets --color without
  // --annotate be refused, even as --color=never, and falls back to Auto only where the query is
  // annotated.
  std::optional<fe::QuandoColorir> color;
  bool html = false;
  bool params = false;
  bool explain = false;
  bool json = false;
  bool strict = false;
  // None means the whole query. An empty name is still a request, and goes through the lookup like
  // any other.
  std::optional<std::string> ramo;
  // Kept when no operand is given, so a missing FILE and an explicit - take the same path through
  // LerParametros.
  std::string arquivo = "-";
};

// Under --strict: what makes the run fail, for standard error; empty when
// nothing does. A NUL that ends the text counts as a stop does.
std::string Estrito(const qvconsulta::DiagnosticoParametros& d, std::optional<std::size_t> nul) {
  // Only entries of gravity Aviso count. A text that draws nothing but notes leaves this at 0 and
  // passes.
  std::size_t avisos = 0;
  for (const qvconsulta::Aviso& a : d.avisos) {
    if (a.gravidade == qvconsulta::Gravidade::Aviso) ++avisos;
  }
  std::string s;
  // Up to three reasons are gathered in a fixed order and joined by "; ". A NUL and two warnings
  // give "strict: a NUL ends the text; 2 warnings (see --explain)".
  if (nul) s = "a NUL ends the text";
  if (d.Parou()) {
    if (!s.empty()) s += "; ";
    // When the root is no object there is no field to blame, so the stop's own text is used.
    // Otherwise campos_mapeados, the number of fields mapped before the stop, is also the index of
    // the field that stopped it: with 3 mapped, campos[3] is named.
    s += d.motivo == qvconsulta::MotivoParada::RaizNaoObjeto
             ? tx::ParaUtf8(d.parada)
             : "the mapping stopped at " + tx::ParaUtf8(d.campos[d.campos_mapeados].nome);
  }
  if (avisos != 0) {
    if (!s.empty()) s += "; ";
    s += std::to_string(avisos) + (avisos == 1 ? " warning" : " warnings");
  }
  // An empty result stays empty, without the prefix, because Desfecho takes any non-empty text as
  // a failed verdict.
  return s.empty() ? s : "strict: " + s + " (see --explain)";
}

// The options, one home for their names: the parser and its messages read
// this table.
constexpr option kOpcoesLongas[] = {
    {"pretty", no_argument, nullptr, 'p'},      {"annotate", no_argument, nullptr, 'a'},
    {"color", optional_argument, nullptr, 'C'}, {"branch", required_argument, nullptr, 'B'},
    {"params", no_argument, nullptr, 'P'},      {"explain", no_argument, nullptr, 'e'},
    {"json", no_argument, nullptr, 'j'},        {"html", no_argument, nullptr, 'H'},
    {"strict", no_argument, nullptr, 's'},      {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},     {nullptr, 0, nullptr, 0},
};
// The leading colon makes getopt_long return ':' for a missing argument instead of '?'. The values
// C, B, P and H are left out, so those options have a long form only and their letters serve just
// as cases in the switch.
constexpr char kOpcoesCurtas[] = ":paejshV";

// What was wrong with the option getopt_long refused at `argv[indice]`.
std::string OpcaoRecusada(const char* argumento, int curta) {
  const std::string_view a = argumento == nullptr ? "" : argumento;
  if (!a.starts_with("--")) return "unknown option '-" + std::string(1, char(curta)) + "'";
  // The name without its dashes and without an attached value: in "--html=x" the '=' is at 6, so 4
  // characters are kept, "html". With no '=' the count is huge and substr stops at the end.
  const std::string_view nome = a.substr(2, a.find('=') - 2);
  std::string candidatas;
  std::size_t n = 0;
  bool exata = false;
  for (const option* o = kOpcoesLongas; o->name != nullptr; ++o) {
    const std::string_view longa = o->name;
    // Matches by prefix, as getopt_long does with abbreviations, so the names counted here are the
    // ones it had to choose from.
    if (!longa.starts_with(nome)) continue;
    // A name typed in full is not ambiguous even if it also begins a longer one.
    exata = exata || longa == nome;
    candidatas += (n++ == 0 ? "--" : ", --") + std::string(longa);
  }
  const std::string citada = "'--" + std::string(nome) + "'";
  if (n == 0) return "unknown option " + citada;
  // For example "--pa" matches only params, but "--p" matches two names and is answered with
  // "--pretty, --params" as candidates.
  if (n > 1 && !exata) return "ambiguous option " + citada + " (" + candidatas + ")";
  // What is left is a known name that was refused all the same, as "--pretty=x" is: the value is
  // what was wrong.
  return "option " + citada + " takes no argument";
}

// What follows the output: the strict verdict's line and status, or the
// mapping's line.
int Desfecho(const std::string& estrito, const std::string& aviso, std::optional<std::size_t> nul) {
  // Printed whether or not --strict is on, and ahead of the verdict, so the position of the NUL is
  // told even when the verdict names it only in passing.
  if (nul) std::fprintf(stderr, "qvconsulta: %s\n", fe::AvisoNul(*nul).c_str());
  if (!estrito.empty()) {
    // Falha's result, which the usage errors return as the exit status, is dropped here: a strict
    // verdict has a status of its own, 1.
    Falha(estrito);
    return 1;
  }
  // Only information, so the status stays 0. Under --strict this text is empty, as Executar does
  // not fill it.
  if (!aviso.empty()) std::fprintf(stderr, "qvconsulta: %s\n", aviso.c_str());
  return 0;
}

// The branch --branch names, when the query for `par` holds it; otherwise,
// after the mapping's lines, one line that says so and lists the branches
// the query holds.
std::optional<qvconsulta::Ramo> RamoDoTexto(const qvconsulta::TConsultaGeralPar& par,
                                            const std::string& nome, const std::string& aviso,
                                            std::optional<std::size_t> nul) {
  // Two failures are told apart: a name that LerRamo does not know leaves this empty, while a
  // known branch may still be absent from the query of this text.
  const std::optional<qvconsulta::Ramo> ramo = fe::LerRamo(nome);
  const std::vector<qvconsulta::Ramo> ramos = qvconsulta::RamosDaConsulta(par);
  if (ramo && std::find(ramos.begin(), ramos.end(), *ramo) != ramos.end()) return ramo;
  std::string tem;
  for (std::size_t k = 0; k < ramos.size(); ++k) {
    // Joins the names as prose: three branches read "A (a), B (b) and C (c)", two have only the "
    // and ".
    tem += (k == 0                  ? ""
            : k + 1 == ramos.size() ? " and "
                                    : ", ") +
           tx::ParaUtf8(qvconsulta::NomeRamo(ramos[k])) + " (" + fe::NomeCurtoRamo(ramos[k]) + ")";
  }
  // Called for its lines alone: the empty verdict keeps it from failing, and its status is ignored
  // because the caller returns 2.
  Desfecho({}, aviso, nul);
  if (!ramo) {
    Falha("no branch is named '" + nome + "' (see --help): the query of this text holds " + tem);
  } else {
    // A known branch is missing only when the field that adds it is false, so the descriptor's
    // field is given as the reason.
    Falha("the query of this text holds no " + tx::ParaUtf8(qvconsulta::NomeRamo(*ramo)) + ", as " +
          tx::ParaUtf8(qvconsulta::Descritor(*ramo).campo) + " is false: it holds " + tem);
  }
  return std::nullopt;
}

int Executar(int argc, char** argv) {
  // Only the first argument is looked at, so a file named run must be given in another way, such
  // as ./run or after "--".
  if (argc > 1 && std::string_view(argv[1]) == "run") {
#ifdef QVCONSULTA_COM_ODBC
    // The shift by one makes "run" the argv[0] of the subcommand, which leaves its own options
    // starting at index 1.
    return fe::ExecutarNoBanco(argc - 1, argv + 1);
#else
    // The word is still recognised in this build, so it is refused with the reason instead of
    // being opened as a file.
    return Falha("run: this qvconsulta was built without ODBC");
#endif
  }
  // All standard output goes through this one writer. The paths that print something call
  // FecharSaida on it before they return; those that return early through Falha have written
  // nothing yet.
  tx::EscritorUtf8 saida(fe::EscreverSaida);
  Opcoes op;
  opterr = 0;  // the messages are ours, one line each
  for (int c; (c = getopt_long(argc, argv, kOpcoesCurtas, kOpcoesLongas, nullptr)) != -1;) {
    switch (c) {
      // Help and version answer as soon as they are met: what follows them is not parsed, and the
      // checks on combinations are not reached. A bad option placed before them still fails first.
      case 'h':
        saida.EscreverUtf8(Uso());
        FecharSaida(saida);
        return 0;
      case 'V':
        saida.EscreverUtf8(kVersao);
        FecharSaida(saida);
        return 0;
      case 'p': op.pretty = true; break;
      case 'a': op.annotate = true; break;
      case 'C':
        // The argument is optional, so getopt_long accepts it only when attached: "--color=never"
        // sets optarg, while in "--color never" optarg is null and never becomes the input file.
        op.color = optarg == nullptr ? fe::QuandoColorir::Sempre : fe::LerQuandoColorir(optarg);
        // Reached only with a non-null optarg, since --color alone gives a value, so optarg can go
        // into the message.
        if (!op.color) {
          return Falha(std::string("invalid argument '") + optarg +
                       "' for '--color': always, never or auto (see --help)");
        }
        break;
      case 'B': op.ramo = optarg; break;
      case 'H': op.html = true; break;
      case 'P': op.params = true; break;
      case 'e': op.explain = true; break;
      case 'j': op.json = true; break;
      case 's': op.strict = true; break;
      case ':':
        // MinGW's getopt_long says ':' for an argument an option does not take, too.
        if (std::string_view(argv[optind - 1]).find('=') == std::string_view::npos) {
          return Falha("option '" + std::string(argv[optind - 1]) +
                       "' needs an argument (see --help)");
        }
        return Falha(OpcaoRecusada(argv[optind - 1], optopt) + " (see --help)");
      default: return Falha(OpcaoRecusada(argv[optind - 1], optopt) + " (see --help)");
    }
  }
  // Parsing is over and optind is at the first operand. This is checked before reading it, so a
  // second file is refused and not silently ignored.
  if (argc - optind > 1) return Falha("more than one input file (see --help)");
  if (optind < argc) op.arquivo = argv[optind];

  // Each flag counts as 0 or 1, so any two together give 2 or more. None at all is allowed and
  // means the plain query.
  if (int(op.pretty) + int(op.params) + int(op.explain) > 1) {
    return Falha("--pretty, --params and --explain exclude each other (see --help)");
  }
  if (op.json && !op.explain) return Falha("--json goes with --explain (see --help)");
  if (op.html && !op.explain) return Falha("--html goes with --explain (see --help)");
  if (op.json && op.html) return Falha("--json and --html exclude each other (see --help)");
  if (op.annotate && !op.pretty) return Falha("--annotate goes with --pretty (see --help)");
  if (op.color && !op.annotate) return Falha("--color goes with --annotate (see --help)");
  // A branch may still be laid out with --pretty or judged with --strict.
  if (op.ramo && (op.params || op.explain || op.annotate)) {
    return Falha("--branch goes with neither --params, --explain nor --annotate (see --help)");
  }

  // The input is read only after every usage check, so a wrong command line does not wait on
  // standard input.
  std::optional<fe::TextoParametros> lido = fe::LerParametros(op.arquivo);
  if (!lido) return 2;
  // The text moves into an optional of its own so that it can be freed with reset as soon as the
  // query or the record has been made from it, before the output is laid out.
  std::optional<std::u16string> texto = std::move(lido->texto);
  const std::optional<std::size_t> nul = lido->nul;
  lido.reset();

  // Both are filled along the way but printed by Desfecho only after the output is closed. At most
  // one is non-empty, as the mapping's line is not asked for under --strict.
  std::string estrito;
  std::string aviso;
  // One diagnosis serves both options. With --strict alone nothing is printed here: the verdict is
  // kept and the query or the record still follows.
  if (op.explain || op.strict) {
    const qvconsulta::DiagnosticoParametros d = qvconsulta::DiagnosticarParametros(*texto);
    if (op.explain && op.json) {
      saida.Escrever(qvconsulta::DiagnosticoEmJson(d));
      saida.EscreverUtf8("\n");
    } else if (op.explain && op.html) {
      // The page is handed to the writer piece by piece through the callback, not built as one
      // string here.
      fe::Pagina(*texto, d, op.arquivo, [&saida](std::u16string_view s) { saida.Escrever(s); });
    } else if (op.explain) {
      saida.EscreverUtf8(fe::Explicar(d, op.arquivo));
    }
    if (op.strict) estrito = Estrito(d, nul);
  }
  if (op.params) {
    const qvconsulta::TConsultaGeralPar par = qvconsulta::TConsultaGeralPar::FromJson(*texto);
    texto.reset();
    saida.Escrever(qvconsulta::ParametrosEmJson(par));
    saida.EscreverUtf8("\n");
  } else if (!op.explain) {
    // The strict verdict already tells of a stopped mapping, so asking for this line as well would
    // report it twice.
    if (!op.strict) aviso = fe::AvisoDoMapeamento(*texto);
    if (op.annotate) {
      // The decision is made from three inputs: the option, whether the output is a terminal, and
      // NO_COLOR, which getenv gives as null when it is unset.
      const bool cor = fe::Colorir(op.color.value_or(fe::QuandoColorir::Auto),
                                   fe::SaidaEmTerminal(), std::getenv("NO_COLOR"));
      const qvconsulta::ConsultaRastreada consulta = qvconsulta::ConsultaComProveniencia(*texto);
      texto.reset();
      fe::Anotar(consulta, cor, [&saida](std::u16string_view s) { saida.Escrever(s); });
      // The annotated query takes its own way out, because it is written from the traced
      // composition and never fills sql below.
      FecharSaida(saida);
      return Desfecho(estrito, aviso, nul);
    }
    std::u16string sql;
    if (op.ramo) {
      const qvconsulta::TConsultaGeralPar par = qvconsulta::TConsultaGeralPar::FromJson(*texto);
      const std::optional<qvconsulta::Ramo> ramo = RamoDoTexto(par, *op.ramo, aviso, nul);
      // RamoDoTexto has already explained the failure. Nothing has been written to standard
      // output, and status 2 takes precedence over a strict verdict.
      if (!ramo) return 2;
      sql = qvconsulta::ComporRamo(par, *ramo);
    } else {
      sql = qvconsulta::ConsultaExecutivaGeral(*texto);
    }
    // Both ways of composing are done with the text by now. It must not be freed earlier, as each
    // of them reads it.
    texto.reset();
    if (op.pretty) {
      qvconsulta::FormatarConsulta(sql, [&saida](std::u16string_view s) { saida.Escrever(s); });
    } else {
      saida.Escrever(sql);
    }
    saida.EscreverUtf8("\n");
  }
  // Closing comes before Desfecho, so the lines on standard error and the status come after the
  // whole output. A FalhaEscrita thrown on the way skips them and ends in main with status 2.
  FecharSaida(saida);
  return Desfecho(estrito, aviso, nul);
}

}  // namespace

int main(int argc, char** argv) {
  // Runs before anything touches the standard streams. A non-zero result is itself the exit
  // status, and nothing else is tried.
  if (const int estado = fe::AbrirDescritoresPadrao(); estado != 0) return estado;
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
    // The error number travels inside the exception, so the reason does not depend on errno, which
    // later calls may have changed.
    std::fprintf(stderr, "qvconsulta: cannot write %s: %s\n", fe::NomeSaida().c_str(),
                 std::strerror(f.erro));
  } catch (const std::bad_alloc&) {
    std::fputs("qvconsulta: out of memory\n", stderr);
  } catch (const std::length_error&) {
    // A string asked to grow past its maximum size throws this instead of bad_alloc. For the user
    // it is the same failure, so the message is the same.
    std::fputs("qvconsulta: out of memory\n", stderr);
  }
  // Shared by the three handlers, so that a script can tell these failures from a strict verdict,
  // which is 1.
  return 2;
}
