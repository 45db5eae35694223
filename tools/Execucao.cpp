// qvconsulta run: the composed query, or each of its branches, run through
// ODBC, the rows or the branches' totals printed, and a refusal explained in
// the report's own terms.
#include "Execucao.h"

#include <getopt.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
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
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "EntradaSaida.h"
#include "Explicacao.h"
#include "Odbc.h"
#include "Pagina.h"
#include "Resultados.h"
#include "Valores.h"
#include "qvconsulta/interno/Codificacao.h"
#include "qvconsulta/qvconsulta.h"

namespace qvconsulta::ferramenta {
namespace {

namespace tx = detalhe;

#define QVCONSULTA_TEXTO(x) QVCONSULTA_TEXTO_(x)
#define QVCONSULTA_TEXTO_(x) #x

// The pager when PAGER names none, and what it is told.
#ifdef _WIN32
constexpr const char* kPaginadorPadrao = "more";
constexpr const char* kComoPaginar = "";
#else
constexpr const char* kPaginadorPadrao = "less";
constexpr const char* kComoPaginar = " (with LESS=FRX when LESS is unset)";
#endif

// The help, which the manual page's section on run is made from (help2man
// reads its Environment, Exit status and Examples paragraphs as sections).
std::string Uso() {
  return "Usage: qvconsulta run [OPTION]... [FILE|-]\n"
         "Compose the executive general query from a JSON parameter text and run it\n"
         "on a database through ODBC.\n"
         "\n"
         "Reads the parameter text (UTF-8) from FILE, or from standard input when FILE\n"
         "is - or missing, runs the query and prints its rows as they come: an aligned\n"
         "table on a terminal, CSV otherwise. Numbers are written as the database gives\n"
         "them, dates in ISO form (0044-03-15 BC before the common era), null as\n"
         "nothing (CSV, TSV) or null (JSON). The table ends with a footer that counts\n"
         "the rows, (N rows), as psql's does. Rows are written one by one; the table\n"
         "aligns its columns over blocks of " +
         std::to_string(kBlocoTabela) +
         " rows (a wider value in a later block\n"
         "widens its column from there on) and writes control characters of values as\n"
         "\\u00XX. The driver may still hold the whole result: psqlODBC does unless\n"
         "the connection string says UseDeclareFetch=1.\n"
         "\n"
         "  -c, --connect=CONNSTR  the ODBC connection string; @FILE reads it from\n"
         "                         FILE; without it, QVCONSULTA_CONNECT is read.\n"
         "                         Passwords in it (PWD=, PASSWORD=) are never printed;\n"
         "                         on the command line, other users see it (ps)\n"
         "  -f, --format=FORMAT    " +
         ListaFormatos() +
         " (JSON: one object a\n"
         "                         line)\n"
         "  -o, --output=FILE      write to FILE, made anew, instead of standard output\n"
         "  -b, --by-branch        run each branch of the query alone and print each\n"
         "                         one's row count and totals of NUMERO_NOTAS,\n"
         "                         VALOR_VENDA and VAL_DEDUCAO, then the whole query's;\n"
         "                         a branch the database refuses is printed in its place\n"
         "                         with its SQLSTATE (column refused), the others still\n"
         "                         run, and standard error says why, with the fields\n"
         "                         whose values stand in it\n"
         "      --merged           with --by-branch: instead of the totals, the rows\n"
         "                         that plain UNION merged (each row that more than one\n"
         "                         branch gives, or one branch more than once), with the\n"
         "                         branches that give it; each distinct row is held\n"
         "      --html             with --by-branch: instead of the table, the page of\n"
         "                         --explain --html with each branch's rows and totals\n"
         "                         (or its refusal) in its box, a bar of its share of\n"
         "                         VALOR_VENDA, and the whole query's\n"
         "  -t, --timeout=SECONDS  the statement's query timeout, in whole seconds up\n"
         "                         to " QVCONSULTA_TEXTO(QVCONSULTA_TEMPO_MAXIMO) "; the query is not run when the driver\n"
         "                         does not hold it as given\n"
         "      --pager            when standard output is a terminal, show the output\n"
         "                         through the pager: PAGER, or " +
         std::string(kPaginadorPadrao) +
         "\n"
         "  -h, --help             show this help and exit\n"
         "\n"
         "When the text holds no JSON object, stops the mapping or holds a NUL, one\n"
         "line on standard error says so before the query runs, as without run. On a\n"
         "terminal, the time a query has run shows on standard error after its first\n"
         "second; Ctrl-C cancels the statement. When the database refuses the query,\n"
         "its SQLSTATE and message are printed, then the branches it refuses alone\n"
         "(each branch is run alone to find them) with the fields whose values stand\n"
         "in them, then what the parameter text's diagnosis says: where the mapping\n"
         "stopped and which fields it never read, the findings that predict a\n"
         "refusal, then the rest. When the statement\n"
         "fails or is stopped after the database accepted it, standard output holds\n"
         "the rows read until then, each whole, and standard error says how many.\n"
         "\n"
         "Environment:\n"
         "  QVCONSULTA_CONNECT     the connection string, when --connect is not given\n"
         "  PAGER                  the pager of --pager, run by the shell; " +
         std::string(kPaginadorPadrao) +
         " when it is\n"
         "                         unset or empty" +
         kComoPaginar +
         "\n"
         "\n"
         "Exit status:\n"
         "  0    the rows, or the branches' totals, were printed\n"
         "  1    the database refused the query, or a branch of it under --by-branch,\n"
         "       or failed while running it, or the query ran longer than --timeout\n"
         "  2    usage and input errors; the output cannot be written; a timeout or a\n"
         "       text the driver cannot take as given; memory ran out (the driver's\n"
         "       too); the pager failed\n"
         "  3    no connection: it cannot be made, or it was lost\n"
         "  130  interrupted (Ctrl-C)\n"
         "\n"
         "Examples:\n"
         "  qvconsulta run --connect 'DSN=erp;Uid=report' report.json\n"
         "      the query's rows: a table on a terminal, CSV in a pipe or a file\n"
         "  qvconsulta run --connect @conexao.txt --format json -o rows.json report.json\n"
         "      the connection string read from a file, the rows as JSON into rows.json\n"
         "  QVCONSULTA_CONNECT='DSN=erp' qvconsulta run --by-branch report.json\n"
         "      each branch's rows and totals, and the whole query's\n"
         "  QVCONSULTA_CONNECT='DSN=erp' qvconsulta run --by-branch --merged report.json\n"
         "      the rows the union of the branches merged, with the branches of each\n";
}

struct OpcoesRun {
  std::optional<std::string> conexao;
  Formato formato = Formato::Automatico;
  std::optional<std::string> saida;
  bool por_ramo = false;
  bool unidas = false;
  bool html = false;
  bool paginar = false;
  unsigned long tempo = 0;
  std::string arquivo = "-";
};

constexpr option kOpcoes[] = {
    {"connect", required_argument, nullptr, 'c'}, {"format", required_argument, nullptr, 'f'},
    {"output", required_argument, nullptr, 'o'},  {"by-branch", no_argument, nullptr, 'b'},
    {"merged", no_argument, nullptr, 'M'},        {"html", no_argument, nullptr, 'H'},
    {"timeout", required_argument, nullptr, 't'}, {"pager", no_argument, nullptr, 'P'},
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
// The pager: standard output handed to it, when asked and standard output is
// a terminal, from the first byte written on.

class Paginador {
 public:
  explicit Paginador(bool ativo) : ativo_(ativo) {}
  ~Paginador() { Esperar(); }
  Paginador(const Paginador&) = delete;
  Paginador& operator=(const Paginador&) = delete;

  // Starts the pager, once: standard output becomes the pipe to it.
  void Abrir() {
    if (!ativo_ || tubo_ != nullptr) return;
    ativo_ = false;
    const char* pager = std::getenv("PAGER");
    comando_ = pager != nullptr && *pager != '\0' ? pager : kPaginadorPadrao;
    std::fflush(stdout);
#ifdef _WIN32
    tubo_ = _popen(comando_.c_str(), "wb");
    if (tubo_ == nullptr) return;
    _dup2(_fileno(tubo_), 1);
#else
    // less shows a short output and leaves, colours and all, and leaves the
    // screen as it was (git runs it so).
    setenv("LESS", "FRX", 0);
    tubo_ = popen(comando_.c_str(), "w");
    if (tubo_ == nullptr) return;
    // A pager the user quits before the end makes writes fail with EPIPE,
    // which ends the run quietly, instead of a signal.
    std::signal(SIGPIPE, SIG_IGN);
    dup2(fileno(tubo_), 1);
#endif
  }

  bool Aberto() const { return tubo_ != nullptr; }

  // Waits for the pager, once standard output is closed: its exit status,
  // or -1 when none was started.
  int Esperar() {
    if (tubo_ == nullptr) return -1;
#ifdef _WIN32
    const int estado = _pclose(tubo_);
#else
    const int s = pclose(tubo_);
    const int estado = s == -1 ? -1 : WIFEXITED(s) ? WEXITSTATUS(s) : 128 + WTERMSIG(s);
#endif
    tubo_ = nullptr;
    return estado;
  }

  const std::string& Comando() const { return comando_; }

 private:
  bool ativo_;
  std::string comando_;
  std::FILE* tubo_ = nullptr;
};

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
    Apagar();
  }
  Vigia(const Vigia&) = delete;
  Vigia& operator=(const Vigia&) = delete;

  // Stops showing the time, and clears what was shown, before rows are
  // written to the same terminal.
  void Calar() {
    const std::lock_guard<std::mutex> trava(mutex_);
    mostrar_ = false;
    Apagar();
  }

 private:
  void Apagar() {
    if (mostrou_) std::fputs("\r                                        \r", stderr);
    mostrou_ = false;
  }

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
  bool mostrar_;
  long long mostrado_ = 0;
  bool mostrou_ = false;
  bool fim_ = false;
  std::mutex mutex_;
  std::condition_variable sinal_;
  std::thread thread_;
};

// ---------------------------------------------------------------------------
// The run.

// How a statement runs, and how far it got.
struct Execucao {
  unsigned long tempo = 0;          // the query timeout, in seconds (0: none)
  bool linhas_no_terminal = false;  // its rows are written to a terminal as they come
  bool aceita = false;              // set once the database accepted the statement
};

// Runs `sql`: hands its columns to `comeco` once the database has accepted
// it, then every row to `linha`.
template <class Comeco, class Linha>
void Rodar(odbc::Conexao& conexao, std::u16string_view sql, Execucao& e, Comeco&& comeco,
           Linha&& linha) {
  e.aceita = false;
  odbc::Comando comando(conexao);
  if (e.tempo != 0) comando.LimitarTempo(e.tempo);
  Vigia vigia(comando, EhTerminal(stderr));
  comando.Executar(sql);
  e.aceita = true;
  comeco(comando.Colunas());
  std::vector<odbc::Valor> valores;
  for (bool primeira = true; comando.Proxima(valores); primeira = false) {
    if (primeira && e.linhas_no_terminal) vigia.Calar();
    linha(valores);
    if (interrompido) throw odbc::ErroOdbc("interrupted", {{"HY008", "interrupted"}});
  }
}

// A failure that ends the run, rather than one branch's: no connection, an
// interruption, the timeout, memory.
bool Encerra(const odbc::ErroOdbc& e) {
  return interrompido || e.SemConexao() || e.Interrompido() || e.SemMemoria();
}

// A branch's rows, or the whole query's: how many, and the sums of the
// three value columns (empty when a value is no number).
struct Totais {
  std::size_t linhas = 0;
  std::array<std::string, 3> soma = {"0", "0", "0"};
};
constexpr const char* kTotalizadas[3] = {"NUMERO_NOTAS", "VALOR_VENDA", "VAL_DEDUCAO"};

std::string ParaUtf8(std::u16string_view s) { return tx::ParaUtf8(s); }

// With `repeticoes`, its rows go there too.
Totais Totalizar(odbc::Conexao& conexao, std::u16string_view sql, Execucao& e,
                 Repeticoes* repeticoes) {
  Totais t;
  int indices[3] = {-1, -1, -1};
  Rodar(
      conexao, sql, e,
      [&](const std::vector<odbc::Coluna>& colunas) {
        for (std::size_t i = 0; i < colunas.size(); ++i) {
          for (int k = 0; k < 3; ++k) {
            if (IguaisSemCaixa(colunas[i].nome, kTotalizadas[k])) indices[k] = int(i);
          }
        }
        if (repeticoes != nullptr) repeticoes->ColunasDoRamo(colunas);
      },
      [&](const std::vector<odbc::Valor>& valores) {
        ++t.linhas;
        for (int k = 0; k < 3; ++k) {
          if (indices[k] < 0 || valores[std::size_t(indices[k])].nulo) continue;
          t.soma[k] = SomarDecimais(t.soma[k], valores[std::size_t(indices[k])].texto);
        }
        if (repeticoes != nullptr) repeticoes->Linha(valores);
      });
  return t;
}

// What the driver said, one record a line after `recuo`, a message's own
// lines indented under it, and the connection string masked where a message
// quotes it.
std::string Diagnosticos(const odbc::ErroOdbc& e, std::string_view cadeia,
                         std::string_view recuo = "  ") {
  std::string s;
  for (const odbc::Diagnostico& d : e.Diagnosticos()) {
    s += std::string(recuo) + "SQLSTATE " + d.estado + ": ";
    for (const char c : MascararMensagem(d.mensagem, cadeia)) {
      s += c == '\n' ? std::string("\n  ") + std::string(recuo) : std::string(1, c);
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

// A branch the database refused alone, `k` its place in the query: its
// letter, routine and what it reports; its SQLSTATE, or with `cadeia` the
// driver's messages under it; then the fields whose values stand in it,
// those a finding is about first.
std::string RamoRecusado(std::size_t k, Ramo r, const odbc::ErroOdbc& e,
                         const DiagnosticoParametros& d, const std::string* cadeia) {
  std::string s = "  " + std::to_string(k + 1) + "  " + static_cast<char>(OrigemRamo(r)) + "  " +
                  ParaUtf8(NomeRamo(r)) + " (" + ParaUtf8(Descritor(r).descricao) + ")";
  if (cadeia != nullptr) {
    s += ":\n" + (e.Diagnosticos().empty() ? "       the driver said nothing more\n"
                                           : Diagnosticos(e, *cadeia, "       "));
  } else {
    s += e.Diagnosticos().empty() ? std::string(" is refused")
                                  : ": SQLSTATE " + e.Diagnosticos().front().estado;
    s += '\n';
  }
  return s + "       " + LinhaCamposNoRamo(CamposNoRamo(d, r)) + "\n";
}

// Where the database refuses the query: each branch run alone (the driver
// says no position in the query), and those it refuses, as RamoRecusado
// lists them. Empty when every branch is accepted alone, the union being
// what the database refuses.
std::string Suspeitos(odbc::Conexao& conexao, const DiagnosticoParametros& d, unsigned long tempo) {
  std::string s;
  std::size_t aceitos = 0;
  const std::vector<Ramo>& ramos = d.ramos;
  for (std::size_t k = 0; k < ramos.size() && !interrompido; ++k) {
    const Ramo r = ramos[k];
    try {
      odbc::Comando comando(conexao);
      if (tempo != 0) comando.LimitarTempo(tempo);
      comando.Executar(ComporRamo(d.parametros, r));
      ++aceitos;
    } catch (const odbc::ErroOdbc& e) {
      if (e.SemConexao()) {
        s += "  the connection was lost: the branches after these were not run alone\n";
        break;
      }
      s += RamoRecusado(k, r, e, d, nullptr);
    }
  }
  if (s.empty()) return {};
  return "The branches the database refuses alone, with the fields whose values stand in them:\n" +
         s +
         (aceitos == 0
              ? std::string()
              : "  " + std::to_string(aceitos) +
                    (aceitos == 1 ? " other branch runs" : " other branches run") + " alone\n");
}

// What the diagnosis of the text says about a refused query: first where a
// NUL ends the text and where the mapping stopped, then the findings that
// predict a refusal, then the rest, each a line as --explain lists them.
std::string RelatoDoTexto(const DiagnosticoParametros& diagnostico, std::string_view arquivo,
                          std::optional<std::size_t> nul) {
  std::string paradas;
  if (nul) paradas += "  " + LinhaErro(arquivo, std::nullopt, AvisoNul(*nul));
  if (const std::string nao_lidos = LinhaNaoLidos(diagnostico, arquivo); !nao_lidos.empty()) {
    paradas += "  " + nao_lidos;
  }
  std::vector<const Aviso*> achados;
  for (const Aviso& a : diagnostico.avisos) achados.push_back(&a);
  std::stable_sort(achados.begin(), achados.end(), [](const Aviso* a, const Aviso* b) {
    return PreveRejeicao(a->codigo) && !PreveRejeicao(b->codigo);
  });
  std::string s = paradas.empty() && achados.empty()
                      ? "The parameter text draws no finding.\n"
                      : "What the parameter text's diagnosis says:\n";
  s += paradas;
  for (const Aviso* a : achados) s += "  " + LinhaAchado(*a, arquivo);
  return s;
}

// The database refused or failed: its SQLSTATEs and messages, and for a
// query it did not accept (`suspeitos`, its connection, given), the branches
// it refuses alone and what the diagnosis of the text says.
int Refutada(const odbc::ErroOdbc& e, std::string_view cadeia, std::u16string_view texto,
             std::string_view arquivo, std::optional<std::size_t> nul, odbc::Conexao* suspeitos,
             unsigned long tempo) {
  std::string relato = Relato(e.what(), e, cadeia);
  if (suspeitos != nullptr) {
    const DiagnosticoParametros diagnostico = DiagnosticarParametros(texto);
    relato += Suspeitos(*suspeitos, diagnostico, tempo);
    relato += RelatoDoTexto(diagnostico, arquivo, nul);
  }
  std::fputs(relato.c_str(), stderr);
  return 1;
}

// What standard output holds when the statement stopped after the database
// had accepted it: the rows read until then, each whole.
std::string Incompleta(std::size_t linhas, const char* porque) {
  const std::string lidas = linhas == 0   ? std::string("no row was read")
                            : linhas == 1 ? std::string("it holds the 1 row read")
                                          : "it holds the " + std::to_string(linhas) + " rows read";
  return "qvconsulta: the output is incomplete: " + lidas + " before the " + porque + "\n";
}

// ---------------------------------------------------------------------------
// Each branch alone, then the whole query.

// What one statement of --by-branch gave: its totals, or the database's
// refusal.
struct ResultadoRamo {
  Totais totais;
  std::optional<odbc::ErroOdbc> recusa;
};

struct PorRamo {
  std::vector<std::pair<Ramo, ResultadoRamo>> ramos;  // in the query's order
  ResultadoRamo consulta;
  Totais soma;  // of the branches the database ran
  std::size_t recusados = 0;
  std::optional<Repeticoes> repeticoes;  // with --merged
};

// A statement of --by-branch: with `repeticoes`, branch `ramo`, whose rows
// go there unless the database refuses it.
ResultadoRamo RodarSozinho(odbc::Conexao& conexao, std::u16string_view sql, Execucao& e,
                           Repeticoes* repeticoes, Ramo ramo) {
  ResultadoRamo r;
  if (repeticoes != nullptr) repeticoes->Comecar(ramo);
  try {
    r.totais = Totalizar(conexao, sql, e, repeticoes);
  } catch (const odbc::ErroOdbc& erro) {
    if (Encerra(erro)) throw;
    r.recusa = erro;
    if (repeticoes != nullptr) repeticoes->Desfazer();
  }
  return r;
}

PorRamo RodarPorRamo(odbc::Conexao& conexao, const TConsultaGeralPar& par,
                     std::u16string_view texto, Execucao& e, bool unidas) {
  PorRamo p;
  if (unidas) p.repeticoes.emplace();
  Repeticoes* repeticoes = p.repeticoes ? &*p.repeticoes : nullptr;
  for (const Ramo r : RamosDaConsulta(par)) {
    ResultadoRamo ramo = RodarSozinho(conexao, ComporRamo(par, r), e, repeticoes, r);
    if (ramo.recusa) {
      ++p.recusados;
    } else {
      p.soma.linhas += ramo.totais.linhas;
      for (int k = 0; k < 3; ++k) {
        p.soma.soma[k] = SomarDecimais(p.soma.soma[k], ramo.totais.soma[k]);
      }
    }
    p.ramos.emplace_back(r, std::move(ramo));
  }
  p.consulta = RodarSozinho(conexao, ConsultaExecutivaGeral(texto), e, nullptr, Ramo::Pecas);
  return p;
}

// What UNION did, when the whole query has fewer rows than its branches:
// how many rows it merged; empty when it merged none or something was
// refused.
std::string NotaDaUniao(const PorRamo& p) {
  if (p.recusados != 0 || p.consulta.recusa || p.consulta.totais.linhas >= p.soma.linhas) {
    return {};
  }
  const std::size_t unidas = p.soma.linhas - p.consulta.totais.linhas;
  std::string nota =
      "the whole query's totals are smaller than the branches' sum: plain UNION merged " +
      std::to_string(unidas) +
      (unidas == 1 ? " row that was equal in every column to another"
                   : " rows that were equal in every column to others");
  // The tool compares the values as the driver gives them: say so where it
  // counts otherwise than the database.
  if (p.repeticoes && p.repeticoes->Unidas() != unidas) {
    nota += " (compared as the driver gives them, " + std::to_string(p.repeticoes->Unidas()) +
            " rows repeat)";
  }
  return nota;
}

void EscreverTotais(SaidaLinhas& s, std::string nome, std::string origem, const ResultadoRamo& r) {
  const Totais& t = r.totais;
  const bool recusado = r.recusa.has_value();
  const std::string estado = recusado && !r.recusa->Diagnosticos().empty()
                                 ? r.recusa->Diagnosticos().front().estado
                             : recusado ? std::string("?")
                                        : std::string();
  s.Escrever({{false, std::move(nome)},
              {origem.empty(), std::move(origem)},
              {recusado, recusado ? "" : std::to_string(t.linhas)},
              {recusado || t.soma[0].empty(), recusado ? "" : t.soma[0]},
              {recusado || t.soma[1].empty(), recusado ? "" : t.soma[1]},
              {recusado || t.soma[2].empty(), recusado ? "" : t.soma[2]},
              {!recusado, estado}});
}

TotaisRamo ParaPagina(const ResultadoRamo& r, std::string_view cadeia) {
  TotaisRamo t;
  t.linhas = r.totais.linhas;
  t.notas = r.totais.soma[0];
  t.valor = r.totais.soma[1];
  t.deducao = r.totais.soma[2];
  if (r.recusa) {
    t.recusa = r.recusa->Diagnosticos().empty() ? "?" : r.recusa->Diagnosticos().front().estado;
    for (const odbc::Diagnostico& d : r.recusa->Diagnosticos()) {
      t.mensagem += (t.mensagem.empty() ? "" : "\n") + MascararMensagem(d.mensagem, cadeia);
    }
  }
  return t;
}

// --by-branch's output: the page, the rows UNION merged, or the totals,
// each branch in its place, refused or not. Returns what standard error
// says after it: nothing when nothing was refused.
std::string EscreverPorRamo(const PorRamo& p, std::u16string_view texto, const std::string* pagina,
                            SaidaLinhas& s, std::string_view cadeia, std::optional<std::size_t> nul,
                            std::string_view arquivo) {
  const std::string nota = NotaDaUniao(p);
  if (pagina != nullptr) {
    LinhasPorRamo linhas;
    for (const auto& [r, ramo] : p.ramos) linhas.ramos.emplace_back(r, ParaPagina(ramo, cadeia));
    linhas.soma = ParaPagina({p.soma, std::nullopt}, cadeia);
    linhas.consulta = ParaPagina(p.consulta, cadeia);
    if (p.repeticoes) {
      linhas.com_unidas = true;
      for (const odbc::Coluna& c : p.repeticoes->Colunas()) linhas.colunas.push_back(c.nome);
      for (const auto& [ramos, valores] : p.repeticoes->Repetidas()) {
        LinhaUnida& l = linhas.unidas.emplace_back();
        l.ramos = ramos;
        for (const odbc::Valor& v : valores) {
          l.valores.push_back(v.nulo ? std::nullopt : std::optional<std::string>(v.texto));
        }
      }
    }
    Pagina(
        texto, DiagnosticarParametros(texto), *pagina,
        [&s](std::u16string_view parte) { s.Saida().Escrever(parte); }, &linhas);
  } else {
    using odbc::TipoColuna;
    if (p.repeticoes) {
      std::vector<odbc::Coluna> colunas = {{"branches", TipoColuna::Texto}};
      for (const odbc::Coluna& c : p.repeticoes->Colunas()) colunas.push_back(c);
      s.Comecar(colunas);
      for (auto& [ramos, valores] : p.repeticoes->Repetidas()) {
        valores.insert(valores.begin(), odbc::Valor{false, ramos});
        s.Escrever(valores);
      }
      s.Fechar(true);
    } else {
      s.Comecar({{"branch", TipoColuna::Texto},
                 {"ORIGEM", TipoColuna::Texto},
                 {"rows", TipoColuna::Numero},
                 {"NUMERO_NOTAS", TipoColuna::Numero},
                 {"VALOR_VENDA", TipoColuna::Numero},
                 {"VAL_DEDUCAO", TipoColuna::Numero},
                 {"refused", TipoColuna::Texto}});
      for (const auto& [r, ramo] : p.ramos) {
        EscreverTotais(s, ParaUtf8(NomeRamo(r)), ParaUtf8(std::u16string(1, OrigemRamo(r))), ramo);
      }
      EscreverTotais(s, p.recusados == 0 ? "branches' sum" : "accepted branches' sum", "",
                     {p.soma, std::nullopt});
      EscreverTotais(s, "whole query", "", p.consulta);
      s.Fechar(false);
    }
    if (!nota.empty() && s.Forma() == Formato::Tabela) s.Saida().EscreverUtf8("\n" + nota + "\n");
  }
  std::string relato;
  if (!nota.empty() && (pagina != nullptr || s.Forma() != Formato::Tabela)) {
    relato = "qvconsulta: " + nota + "\n";
  }
  if (p.recusados == 0 && !p.consulta.recusa) return relato;
  const std::size_t n = p.ramos.size();
  const std::string ramos = std::to_string(p.recusados) + " of the " + std::to_string(n) +
                            (n == 1 ? " branch" : " branches");
  relato += "qvconsulta: the database refused " +
            (p.recusados == 0    ? "the whole query, though it runs every branch alone: what it "
                                   "refuses is their union"
             : p.consulta.recusa ? ramos + " alone, and the whole query"
                                 : ramos + " alone") +
            "\n";
  const DiagnosticoParametros diagnostico = DiagnosticarParametros(texto);
  const std::string c(cadeia);
  for (std::size_t k = 0; k < n; ++k) {
    const auto& [r, ramo] = p.ramos[k];
    if (ramo.recusa) relato += RamoRecusado(k, r, *ramo.recusa, diagnostico, &c);
  }
  if (p.consulta.recusa) {
    relato += "  the whole query:\n" + (p.consulta.recusa->Diagnosticos().empty()
                                            ? std::string("       the driver said nothing more\n")
                                            : Diagnosticos(*p.consulta.recusa, cadeia, "       "));
  }
  return relato + RelatoDoTexto(diagnostico, arquivo, nul);
}

}  // namespace

int ExecutarNoBanco(int argc, char** argv) {
  OpcoesRun op;
  opterr = 0;
  for (int c; (c = getopt_long(argc, argv, ":c:f:o:bt:h", kOpcoes, nullptr)) != -1;) {
    switch (c) {
      case 'c': op.conexao = optarg; break;
      case 'f': {
        const std::optional<Formato> f = LerFormato(optarg);
        if (!f) {
          return Falha("run: --format takes " + ListaFormatos() + ", not '" + std::string(optarg) +
                       "' (see run --help)");
        }
        op.formato = *f;
        break;
      }
      case 'o': op.saida = optarg; break;
      case 'b': op.por_ramo = true; break;
      case 'M': op.unidas = true; break;
      case 'H': op.html = true; break;
      case 'P': op.paginar = true; break;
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
        ajuda.EscreverUtf8(Uso());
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
  if (op.html && !op.por_ramo) return Falha("run: --html goes with --by-branch (see run --help)");
  if (op.unidas && !op.por_ramo) {
    return Falha("run: --merged goes with --by-branch (see run --help)");
  }
  if (op.html && op.formato != Formato::Automatico) {
    return Falha("run: --html and --format exclude each other (see run --help)");
  }
  if (op.saida && op.saida->empty())
    return Falha("run: --output needs a file name (see run --help)");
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

  std::optional<TextoParametros> lido = LerParametros(op.arquivo);
  if (!lido) return 2;
  const std::u16string texto = std::move(lido->texto);
  const std::optional<std::size_t> nul = lido->nul;
  lido.reset();
  // The output before the connection, as psql opens it: a file that cannot
  // be made stops the run before anything reaches the database.
  if (op.saida) {
    if (const int estado = SaidaEmArquivo(*op.saida); estado != 0) return estado;
  }
  const TConsultaGeralPar par = TConsultaGeralPar::FromJson(texto);
  const bool terminal = EhTerminal(stdout);
  const Formato formato = op.formato != Formato::Automatico ? op.formato
                          : terminal                        ? Formato::Tabela
                                                            : Formato::Csv;
  // What the text did wrong, before the database says what it makes of it.
  if (nul) std::fprintf(stderr, "qvconsulta: %s\n", AvisoNul(*nul).c_str());
  if (const std::string aviso = AvisoDoMapeamento(texto); !aviso.empty()) {
    std::fprintf(stderr, "qvconsulta: %s\n", aviso.c_str());
  }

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
  Paginador paginador(op.paginar && terminal);
  detalhe::EscritorUtf8 saida([&paginador](std::string_view bytes) {
    paginador.Abrir();
    EscreverSaida(bytes);
  });
  SaidaLinhas linhas(saida, formato);
  Execucao execucao;
  execucao.tempo = op.tempo;
  execucao.linhas_no_terminal = !op.por_ramo && terminal;
  // The pager's end: its own failure, or quiet when the user quit it before
  // the end (the writes then fail with EPIPE), as psql and git do.
  auto fim_do_paginador = [&paginador](int estado) {
    const int p = paginador.Esperar();
    if (p > 0) {
      std::fprintf(stderr, "qvconsulta: the pager '%s' ended with status %d\n",
                   paginador.Comando().c_str(), p);
      return estado == 0 ? 2 : estado;
    }
    return estado;
  };
  try {
    std::string relato;
    int estado = 0;
    try {
      if (op.por_ramo) {
        const PorRamo p = RodarPorRamo(*conexao, par, texto, execucao, op.unidas);
        relato = EscreverPorRamo(p, texto, op.html ? &op.arquivo : nullptr, linhas, cadeia, nul,
                                 op.arquivo);
        if (p.recusados != 0 || p.consulta.recusa) estado = 1;
      } else {
        Rodar(
            *conexao, ConsultaExecutivaGeral(texto), execucao,
            [&](const std::vector<odbc::Coluna>& colunas) { linhas.Comecar(colunas); },
            [&](const std::vector<odbc::Valor>& valores) { linhas.Escrever(valores); });
        linhas.Fechar(true);
      }
    } catch (const odbc::Recusa& e) {
      return Falha(e.what());
    } catch (const odbc::ErroOdbc& e) {
      // Rows written as they came: those read before the statement stopped go
      // out whole, and the report says how many there are.
      const bool parcial = !op.por_ramo && execucao.aceita;
      std::optional<FalhaEscrita> escrita;
      if (parcial) {
        try {
          linhas.Fechar(false);
          FecharSaida(saida);
        } catch (const FalhaEscrita& f) {
          escrita = f;
        }
      }
      estado = 1;
      const char* porque = "failure";
      if (interrompido) {
        std::fputs("qvconsulta: interrupted: the statement was cancelled\n", stderr);
        estado = 130;
        porque = "interruption";
      } else if (e.SemConexao()) {
        estado = SemConexao(e, cadeia, false);
        porque = "lost connection";
      } else if (e.Interrompido() && op.tempo != 0) {
        std::fputs(Relato("the query ran longer than its " + std::to_string(op.tempo) +
                              " s (--timeout) and was stopped",
                          e, cadeia)
                       .c_str(),
                   stderr);
        porque = "timeout";
      } else if (e.SemMemoria()) {
        std::fputs(Relato("out of memory: the ODBC driver could not allocate", e, cadeia).c_str(),
                   stderr);
        estado = 2;
      } else {
        // Only a statement the database did not accept says something of the text.
        estado = Refutada(e, cadeia, texto, op.arquivo, nul, execucao.aceita ? nullptr : &*conexao,
                          op.tempo);
      }
      if (escrita) throw *escrita;
      if (parcial) std::fputs(Incompleta(linhas.Escritas(), porque).c_str(), stderr);
      return fim_do_paginador(estado);
    }
    FecharSaida(saida);
    estado = fim_do_paginador(estado);
    std::fputs(relato.c_str(), stderr);
    return estado;
  } catch (const FalhaEscrita& f) {
    if (paginador.Aberto() && f.erro == EPIPE) return fim_do_paginador(0);
    throw;
  }
}

}  // namespace qvconsulta::ferramenta
