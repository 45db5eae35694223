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
#include "Pagina.h"
#include "Valores.h"
#include "qvconsulta/interno/Codificacao.h"
#include "qvconsulta/qvconsulta.h"

namespace qvconsulta::ferramenta {
namespace {

namespace tx = detalhe;

#define QVCONSULTA_TEXTO(x) QVCONSULTA_TEXTO_(x)
#define QVCONSULTA_TEXTO_(x) #x

// The table aligns its columns over this many rows at a time: it holds no
// more, and a later block with a wider value widens that column from there on.
constexpr std::size_t kBlocoTabela = 1000;

std::string Uso() {
  return "Usage: qvconsulta run [OPTION]... [FILE|-]\n"
         "Compose the executive general query from a JSON parameter text and run it\n"
         "on a database through ODBC.\n"
         "\n"
         "Reads the parameter text (UTF-8) from FILE, or from standard input when FILE\n"
         "is - or missing, runs the query and prints its rows as they come: an aligned\n"
         "table on a terminal, CSV otherwise. Numbers are written as the database gives\n"
         "them, dates in ISO form (0044-03-15 BC before the common era), null as\n"
         "nothing (CSV) or null (JSON). CSV and JSON\n"
         "rows are written one by one; the table aligns its columns over blocks of " +
         std::to_string(kBlocoTabela) +
         "\n"
         "rows (a wider value in a later block widens its column from there on) and\n"
         "writes control characters of values as \\u00XX. The driver may still hold\n"
         "the whole result: psqlODBC does unless the connection string says\n"
         "UseDeclareFetch=1.\n"
         "\n"
         "  -c, --connect=CONNSTR  the ODBC connection string; @FILE reads it from\n"
         "                         FILE; without it, QVCONSULTA_CONNECT is read.\n"
         "                         Passwords in it (PWD=, PASSWORD=) are never printed;\n"
         "                         on the command line, other users see it (ps)\n"
         "  -f, --format=FORMAT    table, csv or json (one object a line)\n"
         "  -b, --by-branch        run each branch of the query alone and print each\n"
         "                         one's row count and totals of NUMERO_NOTAS,\n"
         "                         VALOR_VENDA and VAL_DEDUCAO, then the whole query's\n"
         "      --html             with --by-branch: instead of the table, the page of\n"
         "                         --explain --html with each branch's rows and totals\n"
         "                         in its box, a bar of its share of VALOR_VENDA, and\n"
         "                         the whole query's\n"
         "  -t, --timeout=SECONDS  the statement's query timeout, in whole seconds up\n"
         "                         to " QVCONSULTA_TEXTO(QVCONSULTA_TEMPO_MAXIMO) "; the query is not run when the driver\n"
         "                         does not hold it as given\n"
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
         "Exit status: 0 on success; 1 when the database refused the query or failed;\n"
         "2 for usage and input errors, when standard output cannot be written, for a\n"
         "timeout or a text that the driver cannot take as given, and when memory runs\n"
         "out (the driver's too); 3 when there is no connection: it cannot be made, or\n"
         "it was lost; 130 when interrupted.\n";
}

enum class Formato { Automatico, Tabela, Csv, Json };

struct OpcoesRun {
  std::optional<std::string> conexao;
  Formato formato = Formato::Automatico;
  bool por_ramo = false;
  bool html = false;
  unsigned long tempo = 0;
  std::string arquivo = "-";
};

constexpr option kOpcoes[] = {
    {"connect", required_argument, nullptr, 'c'},
    {"format", required_argument, nullptr, 'f'},
    {"by-branch", no_argument, nullptr, 'b'},
    {"timeout", required_argument, nullptr, 't'},
    {"html", no_argument, nullptr, 'H'},
    {"help", no_argument, nullptr, 'h'},
    {nullptr, 0, nullptr, 0},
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
// Output: rows written as they come, CSV and JSON one at a time, the table a
// block at a time.

// Columns of UTF-8 text as a terminal shows them: one a code point.
std::size_t Largura(std::string_view s) {
  return static_cast<std::size_t>(
      std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// A database's text for the terminal: its control characters written
// \u00XX, as --explain writes them, so that a value sends the terminal no
// escape sequence, bell, backspace or carriage return. (UTF-8 has no control
// byte inside a longer sequence.)
std::string SemControles(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (const char c : s) {
    if (!tx::EhControle(static_cast<unsigned char>(c))) {
      out += c;
      continue;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\u00";
    out += kHex[static_cast<unsigned char>(c) >> 4];
    out += kHex[static_cast<unsigned char>(c) & 0xF];
  }
  return out;
}

struct SaidaLinhas {
  SaidaLinhas(tx::EscritorUtf8& s, Formato f) : saida(s), formato(f) {}

  tx::EscritorUtf8& saida;
  Formato formato;
  std::vector<odbc::Coluna> colunas;
  std::size_t escritas = 0;  // rows handed to `saida`
  // The table's: its rows not yet written, their texts made safe for the
  // terminal, and the columns' widths once its header is out.
  std::vector<std::vector<std::string>> bloco;
  std::vector<std::size_t> larguras;
  bool cabecalho = false;
};

void LinhaTabela(SaidaLinhas& s, const std::vector<std::string>& textos, bool tracos) {
  std::string linha;
  for (std::size_t i = 0; i < s.colunas.size(); ++i) {
    if (i > 0) linha += "  ";
    const std::string& t = tracos ? std::string(s.larguras[i], '-') : textos[i];
    const std::size_t l = Largura(t);
    const std::string folga(s.larguras[i] > l ? s.larguras[i] - l : 0, ' ');
    const bool direita = !tracos && s.colunas[i].tipo == odbc::TipoColuna::Numero;
    linha += direita ? folga + t : t + folga;
  }
  while (!linha.empty() && linha.back() == ' ') linha.pop_back();
  s.saida.EscreverUtf8(linha + '\n');
}

void EscreverBloco(SaidaLinhas& s) {
  std::vector<std::string> nomes;
  for (const odbc::Coluna& c : s.colunas) nomes.push_back(SemControles(c.nome));
  if (!s.cabecalho) {
    for (const std::string& n : nomes) s.larguras.push_back(Largura(n));
  }
  for (const auto& l : s.bloco) {
    for (std::size_t i = 0; i < l.size(); ++i) {
      s.larguras[i] = std::max(s.larguras[i], Largura(l[i]));
    }
  }
  if (!s.cabecalho) {
    // Number columns are right-aligned, their names with them.
    LinhaTabela(s, nomes, false);
    LinhaTabela(s, {}, true);
    s.cabecalho = true;
  }
  for (const auto& l : s.bloco) LinhaTabela(s, l, false);
  s.escritas += s.bloco.size();
  s.bloco.clear();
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

// The result's columns, known once the database has accepted the query: the
// CSV header goes out at once.
void Comecar(SaidaLinhas& s, const std::vector<odbc::Coluna>& colunas) {
  s.colunas = colunas;
  if (s.formato != Formato::Csv) return;
  std::string linha;
  for (std::size_t i = 0; i < colunas.size(); ++i) {
    linha += (i > 0 ? "," : "") + CampoCsv(colunas[i].nome);
  }
  s.saida.EscreverUtf8(linha + "\r\n");
}

void Escrever(SaidaLinhas& s, const std::vector<odbc::Valor>& valores) {
  std::string linha;
  switch (s.formato) {
    case Formato::Tabela: {
      std::vector<std::string> textos;
      for (const odbc::Valor& v : valores) textos.push_back(SemControles(v.texto));
      s.bloco.push_back(std::move(textos));
      if (s.bloco.size() == kBlocoTabela) EscreverBloco(s);
      return;
    }
    case Formato::Json:
      linha = '{';
      for (std::size_t i = 0; i < valores.size(); ++i) {
        linha += (i > 0 ? ", " : "") + TextoJson(s.colunas[i].nome) + ": ";
        if (valores[i].nulo) {
          linha += "null";
        } else if (s.colunas[i].tipo == odbc::TipoColuna::Numero && NumeroJson(valores[i].texto)) {
          linha += valores[i].texto;
        } else {
          linha += TextoJson(valores[i].texto);
        }
      }
      linha += "}\n";
      break;
    case Formato::Csv:
    case Formato::Automatico:
      for (std::size_t i = 0; i < valores.size(); ++i) {
        linha += (i > 0 ? "," : "") + CampoCsv(valores[i].texto);
      }
      linha += "\r\n";
      break;
  }
  s.saida.EscreverUtf8(linha);
  ++s.escritas;
}

// After the last row: the table's last block, or its header alone.
void Concluir(SaidaLinhas& s) {
  if (s.formato == Formato::Tabela && (!s.bloco.empty() || !s.cabecalho)) EscreverBloco(s);
}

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

// A branch's rows, or the whole query's: how many, and the sums of the
// three value columns (empty when a value is no number).
struct Totais {
  std::size_t linhas = 0;
  std::string soma[3] = {"0", "0", "0"};
};
constexpr const char* kTotalizadas[3] = {"NUMERO_NOTAS", "VALOR_VENDA", "VAL_DEDUCAO"};

Totais Totalizar(odbc::Conexao& conexao, std::u16string_view sql, Execucao& e) {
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
      },
      [&](const std::vector<odbc::Valor>& valores) {
        ++t.linhas;
        for (int k = 0; k < 3; ++k) {
          if (indices[k] < 0 || valores[std::size_t(indices[k])].nulo) continue;
          t.soma[k] = SomarDecimais(t.soma[k], valores[std::size_t(indices[k])].texto);
        }
      });
  return t;
}

std::string ParaUtf8(std::u16string_view s) { return tx::ParaUtf8(s); }

void EscreverTotais(SaidaLinhas& s, std::string nome, std::string origem, const Totais& tot) {
  Escrever(s, {{false, std::move(nome)},
               {origem.empty(), std::move(origem)},
               {false, std::to_string(tot.linhas)},
               {tot.soma[0].empty(), tot.soma[0]},
               {tot.soma[1].empty(), tot.soma[1]},
               {tot.soma[2].empty(), tot.soma[2]}});
}

// Each branch alone, then the whole query: their totals are written once all
// have run.
void PorRamo(odbc::Conexao& conexao, const TConsultaGeralPar& par, std::u16string_view texto,
             Execucao& e, SaidaLinhas& s, const std::string* pagina) {
  std::vector<std::pair<Ramo, Totais>> ramos;
  Totais soma;
  for (const Ramo r : RamosDaConsulta(par)) {
    const Totais ramo = Totalizar(conexao, ComporRamo(par, r), e);
    soma.linhas += ramo.linhas;
    for (int k = 0; k < 3; ++k) soma.soma[k] = SomarDecimais(soma.soma[k], ramo.soma[k]);
    ramos.emplace_back(r, ramo);
  }
  const Totais consulta = Totalizar(conexao, ConsultaExecutivaGeral(texto), e);
  if (pagina != nullptr) {
    auto totais = [](const Totais& t) {
      return TotaisRamo{t.linhas, t.soma[0], t.soma[1], t.soma[2]};
    };
    LinhasPorRamo linhas;
    for (const auto& [r, ramo] : ramos) linhas.ramos.emplace_back(r, totais(ramo));
    linhas.soma = totais(soma);
    linhas.consulta = totais(consulta);
    Pagina(
        texto, DiagnosticarParametros(texto), *pagina,
        [&s](std::u16string_view parte) { s.saida.Escrever(parte); }, &linhas);
    return;
  }
  using odbc::TipoColuna;
  Comecar(s, {{"branch", TipoColuna::Texto},
              {"ORIGEM", TipoColuna::Texto},
              {"rows", TipoColuna::Numero},
              {"NUMERO_NOTAS", TipoColuna::Numero},
              {"VALOR_VENDA", TipoColuna::Numero},
              {"VAL_DEDUCAO", TipoColuna::Numero}});
  for (const auto& [r, ramo] : ramos) {
    EscreverTotais(s, ParaUtf8(NomeRamo(r)), ParaUtf8(std::u16string(1, OrigemRamo(r))), ramo);
  }
  EscreverTotais(s, "branches' sum", "", soma);
  EscreverTotais(s, "whole query", "", consulta);
  Concluir(s);
  if (consulta.linhas < soma.linhas) {
    const std::size_t unidas = soma.linhas - consulta.linhas;
    const std::string nota =
        "the whole query's totals are smaller than the branches' sum: plain UNION merged " +
        std::to_string(unidas) +
        (unidas == 1 ? " row that was equal in every column to another"
                     : " rows that were equal in every column to others");
    if (s.formato == Formato::Tabela) {
      s.saida.EscreverUtf8("\n" + nota + "\n");
    } else {
      std::fprintf(stderr, "qvconsulta: %s\n", nota.c_str());
    }
  }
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

// Where the database refuses the query: each branch run alone (the driver
// says no position in the query), and for each it refuses, the fields whose
// values stand in it by the composition's provenance, those with findings
// first. Empty when every branch is accepted alone, the union being what
// the database refuses.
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
      continue;
    } catch (const odbc::ErroOdbc& e) {
      if (e.SemConexao()) {
        s += "  the connection was lost: the branches after these were not run alone\n";
        break;
      }
      s += "  " + std::to_string(k + 1) + "  " + static_cast<char>(OrigemRamo(r)) + "  " +
           ParaUtf8(NomeRamo(r)) + " (" + ParaUtf8(Descritor(r).descricao) + ")";
      s += e.Diagnosticos().empty() ? std::string(" is refused")
                                    : ": SQLSTATE " + e.Diagnosticos().front().estado;
      s += '\n';
    }
    // Its fields in the order they first stand in it, those a finding is
    // about first.
    std::vector<std::u16string_view> campos;
    for (const Proveniencia& p : ProvenienciaDoRamo(d.parametros, r)) {
      if (!p.campo.empty() && std::find(campos.begin(), campos.end(), p.campo) == campos.end()) {
        campos.push_back(p.campo);
      }
    }
    auto codigos = [&d](std::u16string_view campo) {
      std::string c;
      for (const Aviso& a : d.avisos) {
        if (a.campo == campo && a.codigo != CodigoAviso::MembroDesconhecido) {
          c += (c.empty() ? " (" : ", ") + ParaUtf8(NomeCodigo(a.codigo));
        }
      }
      return c.empty() ? c : c + ")";
    };
    std::stable_partition(campos.begin(), campos.end(),
                          [&](std::u16string_view c) { return !codigos(c).empty(); });
    s += campos.empty() ? "       no field's value stands in it\n" : "       fields in it:";
    for (std::size_t i = 0; i < campos.size(); ++i) {
      s += (i == 0 ? " " : ", ") + ParaUtf8(campos[i]) + codigos(campos[i]);
    }
    if (!campos.empty()) s += '\n';
  }
  if (s.empty()) return {};
  return "The branches the database refuses alone, with the fields whose values stand in them:\n" +
         s +
         (aceitos == 0
              ? std::string()
              : "  " + std::to_string(aceitos) +
                    (aceitos == 1 ? " other branch runs" : " other branches run") + " alone\n");
}

// The database refused or failed: its SQLSTATEs and messages, and for a
// query it did not accept (`suspeitos`, its connection, given), the branches
// it refuses alone and what the diagnosis of the text says: first where a
// NUL ends the text and where the mapping stopped, then the findings that
// predict a refusal, then the rest, each a line as --explain lists them.
int Refutada(const odbc::ErroOdbc& e, std::string_view cadeia, std::u16string_view texto,
             std::string_view arquivo, std::optional<std::size_t> nul, odbc::Conexao* suspeitos,
             unsigned long tempo) {
  std::string relato = Relato(e.what(), e, cadeia);
  if (suspeitos != nullptr) {
    const DiagnosticoParametros diagnostico = DiagnosticarParametros(texto);
    relato += Suspeitos(*suspeitos, diagnostico, tempo);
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
    relato += paradas.empty() && achados.empty() ? "The parameter text draws no finding.\n"
                                                 : "What the parameter text's diagnosis says:\n";
    relato += paradas;
    for (const Aviso* a : achados) relato += "  " + LinhaAchado(*a, arquivo);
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
      case 'H': op.html = true; break;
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
  if (op.html && op.formato != Formato::Automatico) {
    return Falha("run: --html and --format exclude each other (see run --help)");
  }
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
  const TConsultaGeralPar par = TConsultaGeralPar::FromJson(texto);
  const Formato formato = op.formato != Formato::Automatico ? op.formato
                          : EhTerminal(stdout)              ? Formato::Tabela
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
  detalhe::EscritorUtf8 saida(EscreverSaida);
  SaidaLinhas linhas(saida, formato);
  Execucao execucao;
  execucao.tempo = op.tempo;
  execucao.linhas_no_terminal = !op.por_ramo && EhTerminal(stdout);
  try {
    if (op.por_ramo) {
      PorRamo(*conexao, par, texto, execucao, linhas, op.html ? &op.arquivo : nullptr);
    } else {
      Rodar(
          *conexao, ConsultaExecutivaGeral(texto), execucao,
          [&](const std::vector<odbc::Coluna>& colunas) { Comecar(linhas, colunas); },
          [&](const std::vector<odbc::Valor>& valores) { Escrever(linhas, valores); });
      Concluir(linhas);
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
        Concluir(linhas);
        FecharSaida(saida);
      } catch (const FalhaEscrita& f) {
        escrita = f;
      }
    }
    int estado = 1;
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
    if (parcial) std::fputs(Incompleta(linhas.escritas, porque).c_str(), stderr);
    return estado;
  }
  FecharSaida(saida);
  return 0;
}

}  // namespace qvconsulta::ferramenta
