// qvconsulta run: the composed query, or each of its branches, run through
// ODBC, the rows or the branches' totals printed, and a refusal explained in
// the report's own terms.
#include "Execucao.h"

#include <getopt.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "EntradaSaida.h"
#include "Explicacao.h"
#include "Odbc.h"
#include "Valores.h"
#include "qvconsulta/interno/Codificacao.h"
#include "qvconsulta/qvconsulta.h"

namespace qvconsulta::ferramenta {
namespace {

namespace tx = detalhe;

#define QVCONSULTA_TEXTO(x) QVCONSULTA_TEXTO_(x)
#define QVCONSULTA_TEXTO_(x) #x

constexpr const char* kUso =
    "Usage: qvconsulta run [OPTION]... [FILE|-]\n"
    "Compose the executive general query from a JSON parameter text and run it\n"
    "on a database through ODBC.\n"
    "\n"
    "Reads the parameter text (UTF-8) from FILE, or from standard input when FILE\n"
    "is - or missing, runs the query and prints its rows: an aligned table on a\n"
    "terminal, CSV otherwise. Numbers are written as the database gives them,\n"
    "dates in ISO form (0044-03-15 BC before the common era), null as nothing\n"
    "(CSV) or null (JSON).\n"
    "\n"
    "  -c, --connect=CONNSTR  the ODBC connection string; @FILE reads it from\n"
    "                         FILE; without it, QVCONSULTA_CONNECT is read.\n"
    "                         Passwords in it (PWD=, PASSWORD=) are never printed;\n"
    "                         on the command line, other users see it (ps)\n"
    "  -f, --format=FORMAT    table, csv or json (one object a line)\n"
    "  -b, --by-branch        run each branch of the query alone and print each\n"
    "                         one's row count and totals of NUMERO_NOTAS,\n"
    "                         VALOR_VENDA and VAL_DEDUCAO, then the whole query's\n"
    "  -t, --timeout=SECONDS  the statement's query timeout, in whole seconds up\n"
    "                         to " QVCONSULTA_TEXTO(QVCONSULTA_TEMPO_MAXIMO) "; the query is not run when the driver\n"
    "                         does not hold it as given\n"
    "  -h, --help             show this help and exit\n"
    "\n"
    "On a terminal, the time a query has run shows on standard error after its\n"
    "first second; Ctrl-C cancels the statement. When the database refuses the\n"
    "query, its SQLSTATE and message are printed, then what the parameter text's\n"
    "diagnosis says, the findings that predict a refusal first.\n"
    "\n"
    "Exit status: 0 on success; 1 when the database refused the query or failed;\n"
    "2 for usage and input errors, a timeout or a text that the driver cannot\n"
    "take as given, and when memory runs out (the driver's too); 3 when there is\n"
    "no connection: it cannot be made, or it was lost; 130 when interrupted.\n";

enum class Formato { Automatico, Tabela, Csv, Json };

struct OpcoesRun {
  std::optional<std::string> conexao;
  Formato formato = Formato::Automatico;
  bool por_ramo = false;
  unsigned long tempo = 0;
  std::string arquivo = "-";
};

constexpr option kOpcoes[] = {
    {"connect", required_argument, nullptr, 'c'}, {"format", required_argument, nullptr, 'f'},
    {"by-branch", no_argument, nullptr, 'b'},     {"timeout", required_argument, nullptr, 't'},
    {"help", no_argument, nullptr, 'h'},          {nullptr, 0, nullptr, 0},
};

bool EhTerminal(std::FILE* f) {
#ifdef _WIN32
  return _isatty(_fileno(f)) != 0;
#else
  return isatty(fileno(f)) != 0;
#endif
}

// ---------------------------------------------------------------------------
// Interrupts, the query timeout and the time shown while a query runs.

std::atomic<bool> interrompido{false};

#ifdef _WIN32
BOOL WINAPI AoControle(DWORD evento) {
  if (evento != CTRL_C_EVENT && evento != CTRL_BREAK_EVENT) return FALSE;
  interrompido = true;
  return TRUE;
}
#else
extern "C" void AoSinal(int) { interrompido = true; }
#endif

// Watches one statement while it runs: cancels it when Ctrl-C comes, and on
// a terminal shows the time it has run after its first second.
class Vigia {
 public:
  Vigia(odbc::Comando& comando, bool mostrar_tempo)
      : comando_(comando), mostrar_(mostrar_tempo), thread_([this] { Vigiar(); }) {}
  ~Vigia() {
    {
      const std::lock_guard<std::mutex> trava(mutex_);
      fim_ = true;
    }
    sinal_.notify_one();
    thread_.join();
    if (mostrou_) std::fputs("\r                                        \r", stderr);
  }
  Vigia(const Vigia&) = delete;
  Vigia& operator=(const Vigia&) = delete;

 private:
  void Vigiar() {
    const auto inicio = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> trava(mutex_);
    bool cancelado = false;
    while (!sinal_.wait_for(trava, std::chrono::milliseconds(100), [this] { return fim_; })) {
      if (interrompido && !cancelado) {
        comando_.Cancelar();
        cancelado = true;
      }
      const auto segundos = std::chrono::duration_cast<std::chrono::seconds>(
                                std::chrono::steady_clock::now() - inicio)
                                .count();
      if (mostrar_ && segundos >= 1 && segundos != mostrado_) {
        std::fprintf(stderr, "\rqvconsulta: running, %lld s", static_cast<long long>(segundos));
        std::fflush(stderr);
        mostrado_ = segundos;
        mostrou_ = true;
      }
    }
  }

  odbc::Comando& comando_;
  const bool mostrar_;
  long long mostrado_ = 0;
  bool mostrou_ = false;
  bool fim_ = false;
  std::mutex mutex_;
  std::condition_variable sinal_;
  std::thread thread_;
};

// ---------------------------------------------------------------------------
// Output.

// Columns of UTF-8 text as a terminal shows them: one a code point.
std::size_t Largura(std::string_view s) {
  return static_cast<std::size_t>(
      std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

void Campo(std::string& linha, std::string_view texto, std::size_t largura, bool direita) {
  const std::size_t l = Largura(texto);
  const std::string folga(largura > l ? largura - l : 0, ' ');
  if (direita) linha += folga;
  linha += texto;
  if (!direita) linha += folga;
}

struct Tabela {
  std::vector<odbc::Coluna> colunas;
  std::vector<std::vector<odbc::Valor>> linhas;
};

std::string EmTabela(const Tabela& t) {
  std::vector<std::size_t> larguras;
  for (const odbc::Coluna& c : t.colunas) larguras.push_back(Largura(c.nome));
  for (const auto& l : t.linhas) {
    for (std::size_t i = 0; i < l.size(); ++i) {
      larguras[i] = std::max(larguras[i], Largura(l[i].texto));
    }
  }
  std::string out;
  auto linha = [&](auto&& texto, auto&& direita) {
    std::string s;
    for (std::size_t i = 0; i < t.colunas.size(); ++i) {
      if (i > 0) s += "  ";
      Campo(s, texto(i), larguras[i], direita(i));
    }
    while (!s.empty() && s.back() == ' ') s.pop_back();
    out += s + '\n';
  };
  linha([&](std::size_t i) { return std::string_view(t.colunas[i].nome); },
        [&](std::size_t i) { return t.colunas[i].tipo == odbc::TipoColuna::Numero; });
  linha([&](std::size_t i) { return std::string(larguras[i], '-'); },
        [](std::size_t) { return false; });
  for (const auto& l : t.linhas) {
    linha([&](std::size_t i) { return std::string_view(l[i].texto); },
          [&](std::size_t i) { return t.colunas[i].tipo == odbc::TipoColuna::Numero; });
  }
  return out;
}

std::string CampoCsv(std::string_view s) {
  if (s.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(s);
  std::string out = "\"";
  for (const char c : s) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + '"';
}

std::string EmCsv(const Tabela& t) {
  std::string out;
  for (std::size_t i = 0; i < t.colunas.size(); ++i) {
    out += (i > 0 ? "," : "") + CampoCsv(t.colunas[i].nome);
  }
  out += "\r\n";
  for (const auto& l : t.linhas) {
    for (std::size_t i = 0; i < l.size(); ++i) out += (i > 0 ? "," : "") + CampoCsv(l[i].texto);
    out += "\r\n";
  }
  return out;
}

std::string TextoJson(std::string_view utf8) {
  std::size_t posicao = 0;
  const std::optional<std::u16string> s = tx::DeUtf8(utf8, posicao);
  return tx::JsonTextoUtf8(s ? *s : std::u16string(u"\uFFFD"));
}

// A number as JSON writes one: the database's text when JSON reads it so.
bool NumeroJson(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && s[i] == '-') ++i;
  if (i == s.size() || !(s[i] >= '0' && s[i] <= '9')) return false;
  if (s[i] == '0' && i + 1 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '9') return false;
  return !SomarDecimais(s, "0").empty() && s.back() != '.' &&
         s.find(".e") == std::string_view::npos && s.find(".E") == std::string_view::npos;
}

std::string EmJson(const Tabela& t) {
  std::string out;
  for (const auto& l : t.linhas) {
    out += '{';
    for (std::size_t i = 0; i < l.size(); ++i) {
      out += (i > 0 ? ", " : "") + TextoJson(t.colunas[i].nome) + ": ";
      if (l[i].nulo) {
        out += "null";
      } else if (t.colunas[i].tipo == odbc::TipoColuna::Numero && NumeroJson(l[i].texto)) {
        out += l[i].texto;
      } else {
        out += TextoJson(l[i].texto);
      }
    }
    out += "}\n";
  }
  return out;
}

std::string Formatar(const Tabela& t, Formato f) {
  switch (f) {
    case Formato::Tabela: return EmTabela(t);
    case Formato::Json: return EmJson(t);
    case Formato::Csv:
    case Formato::Automatico: break;
  }
  return EmCsv(t);
}

// ---------------------------------------------------------------------------
// The run.

// Runs `sql` and hands every row to `linha`.
template <class Linha>
std::vector<odbc::Coluna> Rodar(odbc::Conexao& conexao, std::u16string_view sql,
                                unsigned long tempo, Linha&& linha) {
  odbc::Comando comando(conexao);
  if (tempo != 0) comando.LimitarTempo(tempo);
  const Vigia vigia(comando, EhTerminal(stderr));
  comando.Executar(sql);
  std::vector<odbc::Valor> valores;
  while (comando.Proxima(valores)) {
    linha(comando.Colunas(), valores);
    if (interrompido) throw odbc::ErroOdbc("interrupted", {{"HY008", "interrupted"}});
  }
  return comando.Colunas();
}

// A branch's rows, or the whole query's: how many, and the sums of the
// three value columns (empty when a value is no number).
struct Totais {
  std::size_t linhas = 0;
  std::string soma[3] = {"0", "0", "0"};
};
constexpr const char* kTotalizadas[3] = {"NUMERO_NOTAS", "VALOR_VENDA", "VAL_DEDUCAO"};

Totais Totalizar(odbc::Conexao& conexao, std::u16string_view sql, unsigned long tempo) {
  Totais t;
  int indices[3] = {-1, -1, -1};
  Rodar(conexao, sql, tempo,
        [&](const std::vector<odbc::Coluna>& colunas, const std::vector<odbc::Valor>& valores) {
          if (t.linhas++ == 0) {
            for (std::size_t i = 0; i < colunas.size(); ++i) {
              for (int k = 0; k < 3; ++k) {
                if (IguaisSemCaixa(colunas[i].nome, kTotalizadas[k])) indices[k] = int(i);
              }
            }
          }
          for (int k = 0; k < 3; ++k) {
            if (indices[k] < 0 || valores[std::size_t(indices[k])].nulo) continue;
            t.soma[k] = SomarDecimais(t.soma[k], valores[std::size_t(indices[k])].texto);
          }
        });
  return t;
}

std::string ParaUtf8(std::u16string_view s) { return tx::ParaUtf8(s); }

void AnexarLinha(Tabela& t, std::string nome, std::string origem, const Totais& tot) {
  t.linhas.push_back({{false, std::move(nome)},
                      {origem.empty(), std::move(origem)},
                      {false, std::to_string(tot.linhas)},
                      {tot.soma[0].empty(), tot.soma[0]},
                      {tot.soma[1].empty(), tot.soma[1]},
                      {tot.soma[2].empty(), tot.soma[2]}});
}

int PorRamo(odbc::Conexao& conexao, const TConsultaGeralPar& par, std::u16string_view texto,
            const OpcoesRun& op, tx::EscritorUtf8& saida, Formato formato) {
  using odbc::TipoColuna;
  Tabela t;
  t.colunas = {{"branch", TipoColuna::Texto},       {"ORIGEM", TipoColuna::Texto},
               {"rows", TipoColuna::Numero},        {"NUMERO_NOTAS", TipoColuna::Numero},
               {"VALOR_VENDA", TipoColuna::Numero}, {"VAL_DEDUCAO", TipoColuna::Numero}};
  Totais soma;
  for (const Ramo r : RamosDaConsulta(par)) {
    const Totais ramo = Totalizar(conexao, ComporRamo(par, r), op.tempo);
    soma.linhas += ramo.linhas;
    for (int k = 0; k < 3; ++k) soma.soma[k] = SomarDecimais(soma.soma[k], ramo.soma[k]);
    AnexarLinha(t, ParaUtf8(NomeRamo(r)), ParaUtf8(std::u16string(1, OrigemRamo(r))), ramo);
  }
  const Totais consulta = Totalizar(conexao, ConsultaExecutivaGeral(texto), op.tempo);
  AnexarLinha(t, "branches' sum", "", soma);
  AnexarLinha(t, "whole query", "", consulta);
  saida.EscreverUtf8(Formatar(t, formato));
  if (consulta.linhas < soma.linhas) {
    const std::size_t unidas = soma.linhas - consulta.linhas;
    const std::string nota =
        "the whole query's totals are smaller than the branches' sum: plain UNION merged " +
        std::to_string(unidas) +
        (unidas == 1 ? " row that was equal in every column to another"
                     : " rows that were equal in every column to others");
    if (formato == Formato::Tabela) {
      saida.EscreverUtf8("\n" + nota + "\n");
    } else {
      std::fprintf(stderr, "qvconsulta: %s\n", nota.c_str());
    }
  }
  return 0;
}

// What the driver said, one record a line, a message's own lines indented
// under it, and the connection string masked where a message quotes it.
std::string Diagnosticos(const odbc::ErroOdbc& e, std::string_view cadeia) {
  std::string s;
  for (const odbc::Diagnostico& d : e.Diagnosticos()) {
    s += "  SQLSTATE " + d.estado + ": ";
    for (const char c : MascararMensagem(d.mensagem, cadeia)) {
      s += c == '\n' ? std::string("\n    ") : std::string(1, c);
    }
    s += '\n';
  }
  return s;
}

// A failure's line, then what the driver said about it.
std::string Relato(const std::string& titulo, const odbc::ErroOdbc& e, std::string_view cadeia) {
  return "qvconsulta: " + titulo +
         (e.Diagnosticos().empty() ? " (the driver said nothing more)\n" : "\n") +
         Diagnosticos(e, cadeia);
}

// No connection: it could not be made (`conectando`), or it was lost.
int SemConexao(const odbc::ErroOdbc& e, std::string_view cadeia, bool conectando) {
  const std::string titulo = conectando
                                 ? std::string(e.what()) + " with '" + MascararCadeia(cadeia) + "'"
                                 : "the connection to the database was lost";
  std::fputs(Relato(titulo, e, cadeia).c_str(), stderr);
  return 3;
}

// The database refused or failed: its SQLSTATEs and messages, and for a
// refused query what the diagnosis of the text says, the findings that
// predict a refusal first.
int Refutada(const odbc::ErroOdbc& e, std::string_view cadeia, std::u16string_view texto,
             std::string_view arquivo) {
  std::string relato = Relato(e.what(), e, cadeia);
  const DiagnosticoParametros diagnostico = DiagnosticarParametros(texto);
  std::vector<const Aviso*> achados;
  for (const Aviso& a : diagnostico.avisos) achados.push_back(&a);
  std::stable_sort(achados.begin(), achados.end(), [](const Aviso* a, const Aviso* b) {
    return PreveRejeicao(a->codigo) && !PreveRejeicao(b->codigo);
  });
  relato += achados.empty() ? "The parameter text draws no finding.\n"
                            : "What the parameter text's diagnosis says:\n";
  for (const Aviso* a : achados) relato += "  " + LinhaAchado(*a, arquivo);
  std::fputs(relato.c_str(), stderr);
  return 1;
}

}  // namespace

int ExecutarNoBanco(int argc, char** argv) {
  OpcoesRun op;
  opterr = 0;
  for (int c; (c = getopt_long(argc, argv, ":c:f:bt:h", kOpcoes, nullptr)) != -1;) {
    switch (c) {
      case 'c': op.conexao = optarg; break;
      case 'f':
        if (std::string_view(optarg) == "table") {
          op.formato = Formato::Tabela;
        } else if (std::string_view(optarg) == "csv") {
          op.formato = Formato::Csv;
        } else if (std::string_view(optarg) == "json") {
          op.formato = Formato::Json;
        } else {
          return Falha("run: --format takes table, csv or json, not '" + std::string(optarg) +
                       "' (see run --help)");
        }
        break;
      case 'b': op.por_ramo = true; break;
      case 't': {
        const std::optional<unsigned long> n = LerSegundos(optarg);
        if (!n) {
          return Falha("run: --timeout takes whole seconds, not '" + std::string(optarg) +
                       "' (see run --help)");
        }
        if (*n > kTempoMaximo) {
          return Falha("run: --timeout takes at most " + std::to_string(kTempoMaximo) +
                       " seconds, not '" + std::string(optarg) + "' (see run --help)");
        }
        op.tempo = *n;
        break;
      }
      case 'h': {
        detalhe::EscritorUtf8 ajuda(EscreverSaida);
        ajuda.EscreverUtf8(kUso);
        FecharSaida(ajuda);
        return 0;
      }
      case ':':
        return Falha("run: " + std::string(argv[optind - 1]) + " needs a value (see run --help)");
      default:
        return Falha("run: unknown option '" + std::string(argv[optind - 1]) +
                     "' (see run --help)");
    }
  }
  if (argc - optind > 1) return Falha("run: more than one input file (see run --help)");
  if (optind < argc) op.arquivo = argv[optind];

  // The connection string: from the argument, a file, or the environment.
  std::string cadeia;
  if (op.conexao && op.conexao->starts_with('@')) {
    const std::optional<std::string> lida = Ler(op.conexao->substr(1));
    if (!lida) return 2;
    cadeia = *lida;
    while (!cadeia.empty() && (cadeia.back() == '\n' || cadeia.back() == '\r')) cadeia.pop_back();
  } else if (op.conexao) {
    cadeia = *op.conexao;
  } else if (const char* ambiente = std::getenv("QVCONSULTA_CONNECT")) {
    cadeia = ambiente;
  }
  if (cadeia.empty()) {
    return Falha(
        "run needs a connection string: --connect CONNSTR, --connect @FILE or QVCONSULTA_CONNECT "
        "(see run --help)");
  }
  std::size_t posicao = 0;
  const std::optional<std::u16string> cadeia16 = tx::DeUtf8(cadeia, posicao);
  if (!cadeia16) return Falha("run: the connection string is not valid UTF-8");

  std::optional<std::u16string> texto;
  {
    const std::optional<std::string> bruto = Ler(op.arquivo);
    if (!bruto) return 2;
    texto = tx::DeUtf8(*bruto, posicao);
    if (!texto) {
      return Falha("input is not valid UTF-8 (byte offset " + std::to_string(posicao) + ")");
    }
  }
  const TConsultaGeralPar par = TConsultaGeralPar::FromJson(*texto);
  const Formato formato = op.formato != Formato::Automatico ? op.formato
                          : EhTerminal(stdout)              ? Formato::Tabela
                                                            : Formato::Csv;

#ifdef _WIN32
  SetConsoleCtrlHandler(AoControle, TRUE);
#else
  struct sigaction acao = {};
  acao.sa_handler = AoSinal;
  sigemptyset(&acao.sa_mask);
  sigaction(SIGINT, &acao, nullptr);
#endif

  std::optional<odbc::Conexao> conexao;
  try {
    conexao.emplace(*cadeia16);
  } catch (const odbc::ErroOdbc& e) {
    return SemConexao(e, cadeia, true);
  }
  detalhe::EscritorUtf8 saida(EscreverSaida);
  try {
    if (op.por_ramo) {
      PorRamo(*conexao, par, *texto, op, saida, formato);
    } else {
      Tabela t;
      t.colunas =
          Rodar(*conexao, ConsultaExecutivaGeral(*texto), op.tempo,
                [&](const std::vector<odbc::Coluna>&, const std::vector<odbc::Valor>& valores) {
                  t.linhas.push_back(valores);
                });
      saida.EscreverUtf8(Formatar(t, formato));
    }
  } catch (const odbc::Recusa& e) {
    return Falha(e.what());
  } catch (const odbc::ErroOdbc& e) {
    if (interrompido) {
      std::fputs("qvconsulta: interrupted: the statement was cancelled\n", stderr);
      return 130;
    }
    if (e.SemConexao()) return SemConexao(e, cadeia, false);
    if (e.Interrompido() && op.tempo != 0) {
      std::fputs(Relato("the query ran longer than its " + std::to_string(op.tempo) +
                            " s (--timeout) and was stopped",
                        e, cadeia)
                     .c_str(),
                 stderr);
      return 1;
    }
    if (e.SemMemoria()) {
      std::fputs(Relato("out of memory: the ODBC driver could not allocate", e, cadeia).c_str(),
                 stderr);
      return 2;
    }
    return Refutada(e, cadeia, *texto, op.arquivo);
  }
  FecharSaida(saida);
  return 0;
}

}  // namespace qvconsulta::ferramenta
