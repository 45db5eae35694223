// `qvconsulta run` with real ODBC drivers: psqlODBC against the private
// PostgreSQL cluster and the SQLite ODBC driver against a SQLite file, both
// holding the fixture. What the tool prints is compared with what the
// database gives for the same query through its own library.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bancos.h"
#include "parametros_teste.h"
#include "qvconsulta/interno/Codificacao.h"
#include "qvconsulta/qvconsulta.h"
#include "support/Tabelas.h"

namespace qvconsulta::teste {
namespace {

namespace fs = std::filesystem;

struct Saida {
  int status = -1;
  std::string saida, erro;
};

// In a child process: becomes the tool with `argumentos`, standard output
// and standard error on the descriptors given (standard output closed for -1).
[[noreturn]] void SerFerramenta(const std::vector<std::string>& argumentos, int saida, int erro) {
  dup2(erro, 2);
  if (saida < 0) {
    close(1);
  } else {
    dup2(saida, 1);
  }
  std::vector<char*> argv;
  std::string programa = QVCONSULTA_FERRAMENTA;
  argv.push_back(programa.data());
  std::vector<std::string> copias = argumentos;
  for (std::string& a : copias) argv.push_back(a.data());
  argv.push_back(nullptr);
  execv(programa.c_str(), argv.data());
  _exit(127);
}

// Runs the tool with `argumentos`, `ambiente` added to the environment, and
// standard input from `entrada` (nothing when empty); with `interromper`,
// sends it SIGINT after that many milliseconds; with `sem_saida`, with
// standard output closed.
Saida Rodar(const std::vector<std::string>& argumentos,
            const std::map<std::string, std::string>& ambiente = {},
            const std::string& entrada = {}, int interromper = 0, bool sem_saida = false) {
  const fs::path pasta = fs::temp_directory_path();
  const std::string base = (pasta / ("qvconsulta-odbc-" + std::to_string(::getpid()))).string();
  const std::string arquivo_saida = base + ".out", arquivo_erro = base + ".err";
  const pid_t filho = fork();
  if (filho == 0) {
    for (const auto& [nome, valor] : ambiente) setenv(nome.c_str(), valor.c_str(), 1);
    const int e = open(entrada.empty() ? "/dev/null" : entrada.c_str(), O_RDONLY);
    const int s = open(arquivo_saida.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int r = open(arquivo_erro.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(e, 0);
    SerFerramenta(argumentos, sem_saida ? -1 : s, r);
  }
  if (interromper > 0) {
    usleep(static_cast<useconds_t>(interromper) * 1000);
    kill(filho, SIGINT);
  }
  int estado = 0;
  waitpid(filho, &estado, 0);
  Saida resultado;
  resultado.status = WIFEXITED(estado) ? WEXITSTATUS(estado) : 128 + WTERMSIG(estado);
  auto ler = [](const std::string& caminho) {
    std::ifstream f(caminho, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  };
  resultado.saida = ler(arquivo_saida);
  resultado.erro = ler(arquivo_erro);
  fs::remove(arquivo_saida);
  fs::remove(arquivo_erro);
  return resultado;
}

// Runs the tool with `argumentos` on a terminal of its own (a pty, standard
// input, output and error all on it), `ambiente` added to the environment:
// what it wrote there, line ends as the terminal gives them (CR LF), and its
// status.
Saida RodarNoTerminal(const std::vector<std::string>& argumentos,
                      const std::map<std::string, std::string>& ambiente = {}) {
  int mestre = -1;
  const pid_t filho = forkpty(&mestre, nullptr, nullptr, nullptr);
  if (filho == 0) {
    for (const auto& [nome, valor] : ambiente) setenv(nome.c_str(), valor.c_str(), 1);
    SerFerramenta(argumentos, 1, 2);
  }
  Saida resultado;
  char bloco[4096];
  for (ssize_t n; (n = read(mestre, bloco, sizeof bloco)) > 0;) {
    resultado.saida.append(bloco, static_cast<std::size_t>(n));
  }
  close(mestre);
  int estado = 0;
  waitpid(filho, &estado, 0);
  resultado.status = WIFEXITED(estado) ? WEXITSTATUS(estado) : 128 + WTERMSIG(estado);
  return resultado;
}

// A parameter text written to a file of its own, removed with the object:
// the record's, or the bytes given.
class Parametros {
 public:
  explicit Parametros(const TConsultaGeralPar& par)
      : Parametros(detalhe::ParaUtf8(ParametrosEmJson(par))) {}
  explicit Parametros(const std::string& bytes)
      : caminho_((fs::temp_directory_path() / ("qvconsulta-odbc-" + std::to_string(::getpid()) +
                                               "-" + std::to_string(++contador_) + ".json"))
                     .string()) {
    std::ofstream(caminho_, std::ios::binary) << bytes;
  }
  ~Parametros() { fs::remove(caminho_); }
  const std::string& Caminho() const { return caminho_; }

 private:
  static inline int contador_ = 0;
  std::string caminho_;
};

// What a stream holds, one element a line (without the line's end).
std::vector<std::string> Linhas(const std::string& texto, const std::string& fim = "\n") {
  std::vector<std::string> linhas;
  for (std::size_t i = 0; i < texto.size();) {
    std::size_t f = texto.find(fim, i);
    if (f == std::string::npos) f = texto.size();
    linhas.push_back(texto.substr(i, f - i));
    i = f + fim.size();
  }
  return linhas;
}

// The fields of one CSV record.
std::vector<std::string> Campos(const std::string& linha) {
  std::vector<std::string> campos(1);
  bool aspas = false;
  for (std::size_t i = 0; i < linha.size(); ++i) {
    const char c = linha[i];
    if (aspas) {
      if (c == '"' && i + 1 < linha.size() && linha[i + 1] == '"') {
        campos.back() += '"';
        ++i;
      } else if (c == '"') {
        aspas = false;
      } else {
        campos.back() += c;
      }
    } else if (c == '"') {
      aspas = true;
    } else if (c == ',') {
      campos.emplace_back();
    } else {
      campos.back() += c;
    }
  }
  return campos;
}

// The records of the tool's CSV, TSV (escapes undone) and Markdown (the
// alignment row left out, escapes undone), the header first.
std::vector<std::vector<std::string>> RegistrosCsv(const std::string& csv) {
  std::vector<std::vector<std::string>> registros;
  for (const std::string& linha : Linhas(csv, "\r\n")) registros.push_back(Campos(linha));
  return registros;
}
std::vector<std::vector<std::string>> RegistrosTsv(const std::string& tsv) {
  std::vector<std::vector<std::string>> registros;
  for (const std::string& linha : Linhas(tsv)) {
    std::vector<std::string>& campos = registros.emplace_back(1);
    for (std::size_t i = 0; i < linha.size(); ++i) {
      if (linha[i] == '\t') {
        campos.emplace_back();
      } else if (linha[i] == '\\' && i + 1 < linha.size()) {
        const char c = linha[++i];
        campos.back() += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
      } else {
        campos.back() += linha[i];
      }
    }
  }
  return registros;
}
std::vector<std::vector<std::string>> RegistrosMarkdown(const std::string& md) {
  std::vector<std::vector<std::string>> registros;
  const std::vector<std::string> linhas = Linhas(md);
  for (std::size_t k = 0; k < linhas.size(); ++k) {
    if (k == 1) continue;
    const std::string& linha = linhas[k];
    std::vector<std::string> campos;
    std::string campo;
    for (std::size_t i = 1; i < linha.size(); ++i) {
      if (linha[i] == '\\' && i + 1 < linha.size()) {
        campo += linha[++i];
      } else if (linha[i] == '|') {
        // One blank each side of a cell's text.
        campos.push_back(campo.substr(1, campo.size() - 2));
        campo.clear();
      } else {
        campo += linha[i];
      }
    }
    registros.push_back(std::move(campos));
  }
  return registros;
}

// The tool's records as bancos.h's Resultado writes rows: columns upper
// case, each row its fields joined by '|', the last two with two decimals,
// an empty field NULL, sorted.
Resultado ComoResultado(const std::vector<std::vector<std::string>>& registros) {
  Resultado r;
  bool cabecalho = true;
  for (const std::vector<std::string>& campos : registros) {
    if (cabecalho) {
      for (std::string c : campos) {
        for (char& x : c) x = static_cast<char>(std::toupper(static_cast<unsigned char>(x)));
        r.colunas.push_back(c);
      }
      cabecalho = false;
      continue;
    }
    std::string linha;
    for (std::size_t i = 0; i < campos.size(); ++i) {
      std::string v = campos[i];
      if (v.empty()) {
        v = "NULL";
      } else if (i + 2 >= campos.size()) {
        char texto[64];
        std::snprintf(texto, sizeof texto, "%.2f", std::strtod(v.c_str(), nullptr));
        v = std::string(texto) == "-0.00" ? "0.00" : texto;
      }
      linha += (i > 0 ? "|" : "") + v;
    }
    r.linhas.push_back(linha);
  }
  std::sort(r.linhas.begin(), r.linhas.end());
  return r;
}
Resultado ComoResultado(const std::string& csv) { return ComoResultado(RegistrosCsv(csv)); }

// Each engine with its driver; the PostgreSQL one only where a cluster runs.
struct Motor {
  std::unique_ptr<Banco> banco;
  std::string cadeia;
};

std::vector<Motor> Motores() {
  std::vector<Motor> motores;
  const std::string arquivo =
      (fs::temp_directory_path() / ("qvconsulta-odbc-" + std::to_string(::getpid()) + ".db"))
          .string();
  Motor sqlite{AbrirSqlite(arquivo), {}};
  sqlite.cadeia = sqlite.banco->CadeiaOdbc(QVCONSULTA_DRIVER_SQLITE);
  motores.push_back(std::move(sqlite));
  std::string motivo;
  if (std::unique_ptr<Banco> pg = AbrirPostgres(motivo)) {
    Motor m{std::move(pg), {}};
    m.cadeia = m.banco->CadeiaOdbc(QVCONSULTA_DRIVER_PG);
    motores.push_back(std::move(m));
  }
  return motores;
}

// Parameter sets the fixture answers with rows of every branch.
std::vector<TConsultaGeralPar> Conjuntos() {
  TConsultaGeralPar todos = ParametrosBase();
  for (const std::u16string_view campo : teste::CamposDeInclusao()) {
    todos = teste::ComBandeira(todos, campo);
  }
  TConsultaGeralPar filtrado = todos;
  filtrado.EmpresaRevenda = u"1.1";
  filtrado.Periodo2 = kSegunda;
  filtrado.Periodo3 = kQuarta;
  TConsultaGeralPar origem = todos;
  origem.ConsiderarRevenda = 1;
  origem.EmpresaRevenda = u"1.1,2.1";
  return {ParametrosBase(), todos, filtrado, origem};
}

TEST(Odbc, PrintsTheRowsTheDatabaseGives) {
  for (Motor& m : Motores()) {
    SCOPED_TRACE(std::string(m.banco->Nome()));
    for (const TConsultaGeralPar& par : Conjuntos()) {
      SCOPED_TRACE(Descrever(par));
      const Parametros arquivo(par);
      const Saida s = Rodar({"run", "--connect", m.cadeia, "--format", "csv", arquivo.Caminho()});
      ASSERT_EQ(s.status, 0) << s.erro;
      const Resultado esperado = m.banco->Consultar(Sql(par));
      ASSERT_FALSE(esperado.linhas.empty());
      const Resultado obtido = ComoResultado(s.saida);
      EXPECT_EQ(obtido.colunas, esperado.colunas);
      EXPECT_EQ(obtido.linhas, esperado.linhas);
    }
  }
}

// A line of the branches' totals as the tests compare them: name, ORIGEM
// (NULL for none), rows and the three totals in two decimals, joined by
// '|'. The database's, for one branch or the whole query run alone.
std::string TotaisDoBanco(Banco& banco, const std::string& nome, const std::string& origem,
                          const std::string& sql) {
  const Resultado r = banco.Consultar(sql);
  double somas[3] = {0, 0, 0};
  for (const std::string& linha : r.linhas) {
    std::vector<std::string> campos;
    std::size_t inicio = 0;
    for (std::size_t p; (p = linha.find('|', inicio)) != std::string::npos; inicio = p + 1) {
      campos.push_back(linha.substr(inicio, p - inicio));
    }
    campos.push_back(linha.substr(inicio));
    for (int k = 0; k < 3; ++k) {
      const std::string& v = campos[campos.size() - 3 + std::size_t(k)];
      if (v != "NULL") somas[k] += std::strtod(v.c_str(), nullptr);
    }
  }
  char texto[160];
  std::snprintf(texto, sizeof texto, "%s|%s|%zu|%.2f|%.2f|%.2f", nome.c_str(), origem.c_str(),
                r.linhas.size(), somas[0], somas[1], somas[2]);
  return texto;
}

// The tool's --by-branch CSV: for each record but the branches' sum, the
// line TotaisDoBanco writes, and its column refused.
struct TotaisTool {
  std::string linha, recusa;
};
std::vector<TotaisTool> TotaisDaFerramenta(const std::string& csv) {
  std::vector<TotaisTool> totais;
  const std::vector<std::vector<std::string>> registros = RegistrosCsv(csv);
  for (std::size_t k = 1; k < registros.size(); ++k) {
    const std::vector<std::string>& c = registros[k];
    EXPECT_EQ(c.size(), 7u);
    if (c.size() != 7u || c[0].ends_with("branches' sum")) continue;
    char texto[160];
    std::snprintf(texto, sizeof texto, "%s|%s|%s|%.2f|%.2f|%.2f", c[0].c_str(),
                  c[1].empty() ? "NULL" : c[1].c_str(), c[2].c_str(),
                  std::strtod(c[3].c_str(), nullptr), std::strtod(c[4].c_str(), nullptr),
                  std::strtod(c[5].c_str(), nullptr));
    totais.push_back({texto, c[6]});
  }
  return totais;
}

std::string Origem(Ramo r) { return detalhe::ParaUtf8(std::u16string(1, OrigemRamo(r))); }

TEST(Odbc, PrintsEachBranchsShareAndTheWholeQuerys) {
  for (Motor& m : Motores()) {
    SCOPED_TRACE(std::string(m.banco->Nome()));
    for (const TConsultaGeralPar& par : Conjuntos()) {
      SCOPED_TRACE(Descrever(par));
      const Parametros arquivo(par);
      const Saida s = Rodar(
          {"run", "--by-branch", "--format", "csv", "--connect", m.cadeia, arquivo.Caminho()});
      ASSERT_EQ(s.status, 0) << s.erro;
      // What the database gives for each branch alone, and for the query.
      std::vector<std::string> esperadas;
      for (const Ramo r : RamosDaConsulta(par)) {
        esperadas.push_back(TotaisDoBanco(*m.banco, detalhe::ParaUtf8(NomeRamo(r)), Origem(r),
                                          detalhe::ParaUtf8(ComporRamo(par, r))));
      }
      esperadas.push_back(TotaisDoBanco(*m.banco, "whole query", "NULL", Sql(par)));
      std::vector<std::string> obtidas;
      for (const TotaisTool& t : TotaisDaFerramenta(s.saida)) {
        obtidas.push_back(t.linha);
        EXPECT_EQ(t.recusa, "") << t.linha;
      }
      EXPECT_EQ(obtidas, esperadas);
    }
  }
}

// The expression form without an expression: the database refuses the
// vehicle branch alone. The others still run, each with what the
// database gives for it alone; the refused one stands in its place with
// its SQLSTATE, and standard error says why and which fields stand in it.
TEST(Odbc, ByBranchRunsEveryBranchAndPrintsARefusedOneInItsPlace) {
  for (Motor& m : Motores()) {
    SCOPED_TRACE(std::string(m.banco->Nome()));
    TConsultaGeralPar par = Conjuntos()[1];
    par.DeducoesVeiculos.clear();
    const std::size_t n = std::size(kRamos);
    ASSERT_EQ(RamosDaConsulta(par).size(), n);
    const Parametros arquivo(par);
    const Saida s =
        Rodar({"run", "--by-branch", "--format", "csv", "--connect", m.cadeia, arquivo.Caminho()});
    EXPECT_EQ(s.status, 1) << s.erro;
    const std::vector<TotaisTool> totais = TotaisDaFerramenta(s.saida);
    ASSERT_EQ(totais.size(), n + 1) << s.saida;
    std::string estado;
    for (std::size_t k = 0; k < n; ++k) {
      const Ramo r = RamosDaConsulta(par)[k];
      const std::string nome = detalhe::ParaUtf8(NomeRamo(r));
      if (r == Ramo::Veiculos) {
        EXPECT_EQ(totais[k].linha, nome + "|V||0.00|0.00|0.00");
        estado = totais[k].recusa;
        EXPECT_EQ(estado.size(), 5u) << totais[k].recusa;
        EXPECT_THROW(m.banco->Consultar(detalhe::ParaUtf8(ComporRamo(par, r))), ErroBanco);
        continue;
      }
      EXPECT_EQ(totais[k].linha,
                TotaisDoBanco(*m.banco, nome, Origem(r), detalhe::ParaUtf8(ComporRamo(par, r))));
      EXPECT_EQ(totais[k].recusa, "") << nome;
    }
    EXPECT_EQ(totais[n].linha, "whole query|NULL||0.00|0.00|0.00");
    EXPECT_EQ(totais[n].recusa, estado);
    EXPECT_NE(s.saida.find("\r\naccepted branches' sum,,"), std::string::npos) << s.saida;
    const std::string relato = "qvconsulta: the database refused 1 of the " + std::to_string(n) +
                               " branches alone, and the whole query\n"
                               "  2  V  MontarRamoVeiculos (vehicle invoices):\n"
                               "       SQLSTATE " +
                               estado + ": ";
    EXPECT_TRUE(s.erro.starts_with(relato)) << s.erro;
    EXPECT_NE(s.erro.find("\n       fields in it: DeducoesVeiculos (DeducoesVeiculosVazia), "
                          "Periodo\n  the whole query:\n       SQLSTATE " +
                          estado + ": "),
              std::string::npos)
        << s.erro;
    EXPECT_NE(
        s.erro.find("\nWhat the parameter text's diagnosis says:\n  " + arquivo.Caminho() + ":1:"),
        std::string::npos)
        << s.erro;
    // The page: the refused box says so and has no bar; the others carry
    // their rows.
    const Saida pagina =
        Rodar({"run", "--by-branch", "--html", "--connect", m.cadeia, arquivo.Caminho()});
    EXPECT_EQ(pagina.status, 1) << pagina.erro;
    const std::size_t caixa = pagina.saida.find("data-branch=\"MontarRamoVeiculos\" data-title=\"");
    ASSERT_NE(caixa, std::string::npos);
    const std::string abertura =
        pagina.saida.substr(caixa, pagina.saida.find('>', caixa) + 1 - caixa);
    EXPECT_NE(abertura.find("refused alone: SQLSTATE " + estado), std::string::npos) << abertura;
    EXPECT_NE(abertura.find(" data-refused=\"" + estado + "\">"), std::string::npos) << abertura;
    EXPECT_FALSE(std::string_view(pagina.saida)
                     .substr(caixa + abertura.size())
                     .starts_with("<svg class=\"barra\""));
    for (const std::vector<std::string>& c : RegistrosCsv(s.saida)) {
      if (!c[0].starts_with("MontarRamo") || !c[6].empty()) continue;
      const std::size_t p = pagina.saida.find("data-branch=\"" + c[0] + "\" data-title=\"");
      ASSERT_NE(p, std::string::npos) << c[0];
      EXPECT_NE(pagina.saida.substr(p, pagina.saida.find('>', p) - p).find(" data-rows=\"" + c[2]),
                std::string::npos)
          << c[0];
    }
    EXPECT_NE(pagina.saida.find("<tr class=\"recusado\"><td><a href=\"#b-MontarRamoVeiculos\">"),
              std::string::npos);
    EXPECT_NE(pagina.saida.find("fields in it: DeducoesVeiculos (DeducoesVeiculosVazia), Periodo"),
              std::string::npos);
  }
}

TEST(Odbc, ThePageOfTheBranchesHoldsWhatTheTableDoes) {
  for (Motor& m : Motores()) {
    SCOPED_TRACE(std::string(m.banco->Nome()));
    TConsultaGeralPar par = ParametrosBase();
    par.nf_honda = true;
    par.VendaDireta = true;
    const Parametros arquivo(par);
    const Saida tabela =
        Rodar({"run", "--by-branch", "--format", "csv", "--connect", m.cadeia, arquivo.Caminho()});
    const Saida pagina =
        Rodar({"run", "--by-branch", "--html", "--connect", m.cadeia, arquivo.Caminho()});
    ASSERT_EQ(tabela.status, 0) << tabela.erro;
    ASSERT_EQ(pagina.status, 0) << pagina.erro;
    ASSERT_TRUE(pagina.saida.starts_with("<!DOCTYPE html>")) << pagina.saida.substr(0, 200);
    // Each branch's box carries the rows the table gives it, and a bar.
    std::size_t ramos = 0;
    for (const std::string& linha : Linhas(tabela.saida, "\r\n")) {
      const std::vector<std::string> c = Campos(linha);
      if (c.size() != 7 || !c[0].starts_with("MontarRamo")) continue;
      ++ramos;
      const std::string caixa = "data-branch=\"" + c[0] + "\" data-title=\"";
      const std::size_t p = pagina.saida.find(caixa);
      ASSERT_NE(p, std::string::npos) << c[0];
      const std::size_t fim = pagina.saida.find('>', p);
      const std::string atributos = pagina.saida.substr(p, fim - p);
      EXPECT_NE(atributos.find(" data-rows=\"" + c[2] + "\""), std::string::npos) << atributos;
      EXPECT_NE(atributos.find(" data-valor-venda=\"" + c[4] + "\""), std::string::npos)
          << atributos;
      EXPECT_TRUE(
          std::string_view(pagina.saida).substr(fim + 1).starts_with("<svg class=\"barra\""))
          << c[0];
    }
    EXPECT_EQ(ramos, RamosDaConsulta(par).size());
    EXPECT_NE(pagina.saida.find("<section id=\"linhas\">"), std::string::npos);
  }
  // The page is the branches' only form: it takes no --format, and needs --by-branch.
  const Parametros arquivo(ParametrosBase());
  EXPECT_EQ(Rodar({"run", "--html", "--connect", "Driver=/nowhere", arquivo.Caminho()}).erro,
            "qvconsulta: run: --html goes with --by-branch (see run --help)\n");
}

TEST(Odbc, SaysWhenTheUnionMergedRowsOfTheBranches) {
  for (Motor& m : Motores()) {
    SCOPED_TRACE(std::string(m.banco->Nome()));
    m.banco->Executar(kRevisaoIgualAoServico);
    TConsultaGeralPar par = ParametrosBase();
    par.nf_honda = true;
    const Parametros arquivo(par);
    const Saida s = Rodar({"run", "-b", "-f", "table", "-c", m.cadeia, arquivo.Caminho()});
    ASSERT_EQ(s.status, 0) << s.erro;
    const std::size_t ramos = m.banco->Consultar(Sql(par)).linhas.size();
    std::size_t soma = 0;
    for (const Ramo r : RamosDaConsulta(par)) {
      soma += m.banco->Consultar(detalhe::ParaUtf8(ComporRamo(par, r))).linhas.size();
    }
    ASSERT_LT(ramos, soma);
    EXPECT_NE(s.saida.find("plain UNION merged " + std::to_string(soma - ramos) + " row"),
              std::string::npos)
        << s.saida;
    // --merged names the row: the one the service and the review branches
    // both give, as the database gives it for each alone.
    const Resultado servicos =
        m.banco->Consultar(detalhe::ParaUtf8(ComporRamo(par, Ramo::Servicos)));
    const Resultado revisao =
        m.banco->Consultar(detalhe::ParaUtf8(ComporRamo(par, Ramo::RevisaoHonda)));
    std::vector<std::string> comuns;
    std::set_intersection(servicos.linhas.begin(), servicos.linhas.end(), revisao.linhas.begin(),
                          revisao.linhas.end(), std::back_inserter(comuns));
    ASSERT_EQ(comuns.size(), 1u);
    const Saida unidas =
        Rodar({"run", "-b", "--merged", "-f", "csv", "-c", m.cadeia, arquivo.Caminho()});
    ASSERT_EQ(unidas.status, 0) << unidas.erro;
    std::vector<std::vector<std::string>> registros = RegistrosCsv(unidas.saida);
    ASSERT_EQ(registros.size(), 2u) << unidas.saida;
    EXPECT_EQ(registros[0][0], "branches");
    EXPECT_EQ(registros[1][0], "MontarRamoServicos, MontarRamoRevisaoHonda");
    for (auto& r : registros) r.erase(r.begin());
    const Resultado linha = ComoResultado(registros);
    EXPECT_EQ(linha.colunas, servicos.colunas);
    EXPECT_EQ(linha.linhas, comuns);
    EXPECT_EQ(unidas.erro,
              "qvconsulta: the whole query's totals are smaller than the branches' sum: plain "
              "UNION merged 1 row that was equal in every column to another\n");
    // Without the review branch nothing merges, and nothing is said.
    par.nf_honda = false;
    const Parametros sem_revisao(par);
    const Saida t = Rodar({"run", "-b", "-f", "table", "-c", m.cadeia, sem_revisao.Caminho()});
    ASSERT_EQ(t.status, 0) << t.erro;
    EXPECT_EQ(t.saida.find("plain UNION merged"), std::string::npos) << t.saida;
    const Saida nenhuma =
        Rodar({"run", "-b", "--merged", "-f", "csv", "-c", m.cadeia, sem_revisao.Caminho()});
    ASSERT_EQ(nenhuma.status, 0) << nenhuma.erro;
    EXPECT_EQ(RegistrosCsv(nenhuma.saida).size(), 1u) << nenhuma.saida;
    EXPECT_EQ(nenhuma.erro, "");
  }
}

// --branch prints the select ComporRamo writes, byte for byte, for every
// branch of a text with every flag, by either of its names; the select runs
// alone (laid out by --pretty too) and gives the rows --by-branch counts for
// that branch.
TEST(Odbc, ABranchsSelectPrintedAloneRunsAlone) {
  for (Motor& m : Motores()) {
    SCOPED_TRACE(std::string(m.banco->Nome()));
    const TConsultaGeralPar par = Conjuntos()[2];
    ASSERT_EQ(RamosDaConsulta(par).size(), std::size(kRamos));
    const Parametros arquivo(par);
    const Saida por_ramo = Rodar({"run", "-b", "-f", "csv", "-c", m.cadeia, arquivo.Caminho()});
    ASSERT_EQ(por_ramo.status, 0) << por_ramo.erro;
    const std::vector<std::vector<std::string>> totais = RegistrosCsv(por_ramo.saida);
    for (std::size_t k = 0; k < std::size(kRamos); ++k) {
      const DescritorRamo& d = kRamos[k];
      const std::string rotina = detalhe::ParaUtf8(d.rotina);
      SCOPED_TRACE(rotina);
      const std::string curto =
          Origem(d.ramo) + (d.campo.empty() ? "" : "+" + detalhe::ParaUtf8(d.campo));
      const Saida exato = Rodar({"--branch", rotina, arquivo.Caminho()});
      ASSERT_EQ(exato.status, 0) << exato.erro;
      EXPECT_EQ(exato.saida, detalhe::ParaUtf8(ComporRamo(par, d.ramo)) + "\n");
      EXPECT_EQ(Rodar({"--branch=" + curto, arquivo.Caminho()}).saida, exato.saida) << curto;
      const Saida formatado = Rodar({"--branch", curto, "--pretty", arquivo.Caminho()});
      ASSERT_EQ(formatado.status, 0) << formatado.erro;
      EXPECT_NE(formatado.saida, exato.saida);
      const Resultado linhas = m.banco->Consultar(formatado.saida);
      EXPECT_EQ(linhas.linhas, m.banco->Consultar(exato.saida).linhas);
      ASSERT_EQ(totais[k + 1][0], rotina);
      EXPECT_EQ(totais[k + 1][2], std::to_string(linhas.linhas.size()));
    }
  }
}

// The block of docs/tool.md that follows `mencao` must be `obtido`; blessed
// (scripts/abencoar.sh), it becomes `obtido`.
void ConferirBlocoDaPagina(std::string_view mencao, const std::string& obtido) {
  std::string pagina;
  {
    std::ifstream arquivo(QVCONSULTA_PAGINA_FERRAMENTA, std::ios::binary);
    pagina.assign(std::istreambuf_iterator<char>(arquivo), {});
  }
  const std::size_t onde = pagina.find(mencao);
  ASSERT_NE(onde, std::string::npos) << QVCONSULTA_PAGINA_FERRAMENTA << " does not say " << mencao;
  const std::size_t abre = pagina.find("\n```\n", onde);
  ASSERT_NE(abre, std::string::npos);
  const std::size_t inicio = abre + 5;
  const std::size_t fim = pagina.find("\n```\n", inicio - 1);
  ASSERT_NE(fim, std::string::npos);
  if (std::getenv("QVCONSULTA_ABENCOAR") != nullptr) {
    pagina.replace(inicio, fim + 1 - inicio, obtido);
    std::ofstream(QVCONSULTA_PAGINA_FERRAMENTA, std::ios::binary) << pagina;
    return;
  }
  EXPECT_EQ(obtido, pagina.substr(inicio, fim + 1 - inicio));
}

// The --by-branch examples of docs/tool.md ("Branch by branch"):
// the blocks after their mentions are what the tool prints for those texts,
// on PostgreSQL with the fixture and the review invoice above: the totals,
// the merged row, and the totals and report of a text whose vehicle branch
// the database refuses.
TEST(Odbc, TheToolPagesByBranchExamples) {
  std::string motivo;
  std::unique_ptr<Banco> pg = AbrirPostgres(motivo);
  if (pg == nullptr) GTEST_SKIP() << motivo;
  pg->Executar(kRevisaoIgualAoServico);
  const std::string cadeia = pg->CadeiaOdbc(QVCONSULTA_DRIVER_PG);
  const fs::path fonte = fs::path(QVCONSULTA_PAGINA_FERRAMENTA).parent_path().parent_path();
  const Saida s =
      Rodar({"run", "--by-branch", "--format", "table", "--connect", cadeia, QVCONSULTA_POR_RAMO});
  EXPECT_EQ(s.status, 0) << s.erro;
  ConferirBlocoDaPagina("tests/db/por_ramo.json", s.saida);
  const Saida u = Rodar({"run", "--by-branch", "--merged", "--format", "table", "--connect", cadeia,
                         QVCONSULTA_POR_RAMO});
  EXPECT_EQ(u.status, 0) << u.erro;
  ConferirBlocoDaPagina("`--merged` on the same text and database names that row", u.saida);
  const Saida r = Rodar({"run", "--by-branch", "--format", "table", "--connect", cadeia,
                         (fonte / "tests/db/recusa_por_ramo.json").string()});
  EXPECT_EQ(r.status, 1) << r.erro;
  ConferirBlocoDaPagina("`DeducoesVeiculos`, on the same database, prints", r.saida);
  std::string erro = r.erro;
  const std::string prefixo = (fonte / "").string();
  for (std::size_t p; (p = erro.find(prefixo)) != std::string::npos;) erro.erase(p, prefixo.size());
  ConferirBlocoDaPagina("and writes on standard error", erro);
}

TEST(Odbc, TheToolPagesRefusalExample) {
  std::string motivo;
  std::unique_ptr<Banco> pg = AbrirPostgres(motivo);
  if (pg == nullptr) GTEST_SKIP() << motivo;
  // The page runs the tool from the top of the repository.
  const fs::path fonte = fs::path(QVCONSULTA_PAGINA_FERRAMENTA).parent_path().parent_path();
  const Saida s = Rodar({"run", "--connect", pg->CadeiaOdbc(QVCONSULTA_DRIVER_PG),
                         (fonte / "examples/com_avisos.json").string()});
  EXPECT_EQ(s.status, 1) << s.erro;
  std::string erro = s.erro;
  const std::string prefixo = (fonte / "").string();
  for (std::size_t p; (p = erro.find(prefixo)) != std::string::npos;) erro.erase(p, prefixo.size());
  ConferirBlocoDaPagina("whose `VendaDireta` is `\"sim\"` (PostgreSQL):", erro);
}

TEST(Odbc, ARefusedQueryGivesItsSqlstateThenWhatTheTextPredicts) {
  for (Motor& m : Motores()) {
    SCOPED_TRACE(std::string(m.banco->Nome()));
    TConsultaGeralPar par = ParametrosBase();
    par.Periodo.clear();
    par.EmpresaPadrao = 7;  // a note, which must come after the warning
    const Parametros arquivo(par);
    const Saida s = Rodar({"run", "--connect", m.cadeia, arquivo.Caminho()});
    EXPECT_EQ(s.status, 1);
    EXPECT_EQ(s.saida, "");
    const std::size_t estado = s.erro.find("  SQLSTATE ");
    const std::size_t periodo = s.erro.find("PeriodoVazio");
    const std::size_t nota = s.erro.find("SemEfeito");
    EXPECT_NE(estado, std::string::npos) << s.erro;
    EXPECT_NE(periodo, std::string::npos) << s.erro;
    EXPECT_LT(estado, periodo) << s.erro;
    EXPECT_LT(periodo, nota) << s.erro;
  }
}

TEST(Odbc, NamesTheBranchesItRefusesAndTheFieldsInThem) {
  // The expression form without an expression: only the vehicle branch is
  // refused, and its empty DeducoesVeiculos, a finding's field, comes first
  // among the fields whose values stand in it.
  for (Motor& m : Motores()) {
    SCOPED_TRACE(std::string(m.banco->Nome()));
    TConsultaGeralPar par = ParametrosBase();
    par.EmpresaRevenda = u"1.1";
    par.DeducoesVeiculos.clear();
    const Parametros arquivo(par);
    const Saida s = Rodar({"run", "--connect", m.cadeia, arquivo.Caminho()});
    EXPECT_EQ(s.status, 1);
    const std::string titulo =
        "The branches the database refuses alone, with the fields whose values stand in them:\n";
    const std::size_t p = s.erro.find(titulo);
    ASSERT_NE(p, std::string::npos) << s.erro;
    const std::vector<std::string> linhas = Linhas(s.erro.substr(p + titulo.size()));
    ASSERT_GE(linhas.size(), 3u) << s.erro;
    EXPECT_TRUE(linhas[0].starts_with("  2  V  MontarRamoVeiculos (vehicle invoices): SQLSTATE "))
        << s.erro;
    EXPECT_EQ(linhas[1],
              "       fields in it: DeducoesVeiculos (DeducoesVeiculosVazia), EmpresaRevenda, "
              "Periodo")
        << s.erro;
    EXPECT_EQ(linhas[2], "  2 other branches run alone") << s.erro;
  }
}

// On a terminal the rows come as the table, its footer counting them, as
// psql's; the pager only under --pager, and then it gets all of it.
TEST(Odbc, OnATerminalTheTableCountsItsRowsAndPagesOnlyWhenAsked) {
  std::vector<Motor> motores = Motores();
  Motor& m = motores.front();
  const Parametros arquivo(ParametrosBase());
  const std::size_t linhas = m.banco->Consultar(Sql(ParametrosBase())).linhas.size();
  const std::string paginado =
      (fs::temp_directory_path() / ("qvconsulta-odbc-pager-" + std::to_string(::getpid())))
          .string();
  const std::map<std::string, std::string> pager = {{"PAGER", "cat > '" + paginado + "'"}};
  const Saida direto = RodarNoTerminal({"run", "-c", m.cadeia, arquivo.Caminho()}, pager);
  EXPECT_EQ(direto.status, 0) << direto.saida;
  EXPECT_TRUE(direto.saida.starts_with("ORIGEM  EMPRESA  REVENDA  ")) << direto.saida;
  EXPECT_TRUE(direto.saida.ends_with("\r\n(" + std::to_string(linhas) + " rows)\r\n"))
      << direto.saida;
  EXPECT_FALSE(fs::exists(paginado));
  const Saida paginada =
      RodarNoTerminal({"run", "--pager", "-c", m.cadeia, arquivo.Caminho()}, pager);
  EXPECT_EQ(paginada.status, 0) << paginada.saida;
  EXPECT_EQ(paginada.saida, "");
  std::ifstream f(paginado, std::ios::binary);
  std::string tela = direto.saida;
  for (std::size_t p; (p = tela.find("\r\n")) != std::string::npos;) tela.erase(p, 1);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), {}), tela);
  fs::remove(paginado);
  // A pager that fails is said, and fails the run.
  const Saida falha =
      RodarNoTerminal({"run", "--pager", "-c", m.cadeia, arquivo.Caminho()}, {{"PAGER", "exit 3"}});
  EXPECT_EQ(falha.status, 2);
  EXPECT_EQ(falha.saida, "qvconsulta: the pager 'exit 3' ended with status 3\r\n");
}

TEST(Odbc, WritesEveryFormatWithTheRowsTheDatabaseGives) {
  for (Motor& m : Motores()) {
    SCOPED_TRACE(std::string(m.banco->Nome()));
    const Parametros arquivo(ParametrosBase());
    const Resultado esperado = m.banco->Consultar(Sql(ParametrosBase()));
    const std::size_t linhas = esperado.linhas.size();
    auto rodar = [&](const std::string& formato) {
      const Saida s =
          Rodar({"run", "--format=" + formato, "--connect", m.cadeia, arquivo.Caminho()});
      EXPECT_EQ(s.status, 0) << formato << ": " << s.erro;
      return s.saida;
    };
    const std::string json = rodar("json");
    EXPECT_EQ(static_cast<std::size_t>(std::count(json.begin(), json.end(), '\n')), linhas);
    // One object a row, numbers unquoted, the day an ISO date in quotes.
    EXPECT_TRUE(json.starts_with("{\"")) << json;
    EXPECT_NE(json.find("\": \"2024-03-0"), std::string::npos) << json;
    EXPECT_EQ(json.find("\"NUMERO_NOTAS\": \""), std::string::npos) << json;
    // The table: header, rule, the rows, and the footer that counts them.
    const std::vector<std::string> tabela = Linhas(rodar("table"));
    ASSERT_EQ(tabela.size(), linhas + 3);
    EXPECT_EQ(tabela[1].find_first_not_of("- "), std::string::npos) << tabela[1];
    EXPECT_EQ(tabela.back(), "(" + std::to_string(linhas) + " rows)");
    // TSV and Markdown hold the database's rows; Markdown aligns the number
    // columns to the right.
    const Resultado tsv = ComoResultado(RegistrosTsv(rodar("tsv")));
    EXPECT_EQ(tsv.colunas, esperado.colunas);
    EXPECT_EQ(tsv.linhas, esperado.linhas);
    const std::string md = rodar("markdown");
    const Resultado markdown = ComoResultado(RegistrosMarkdown(md));
    EXPECT_EQ(markdown.colunas, esperado.colunas);
    EXPECT_EQ(markdown.linhas, esperado.linhas);
    EXPECT_EQ(Linhas(md)[1], "| --- | ---: | ---: | --- | --- | ---: | ---: | ---: |");
    // Not a terminal: CSV unless asked otherwise; -o writes it into a file
    // and nothing to standard output.
    const Saida padrao = Rodar({"run", "--connect", m.cadeia, arquivo.Caminho()});
    EXPECT_EQ(ComoResultado(padrao.saida).linhas, esperado.linhas);
    const std::string saida =
        (fs::temp_directory_path() / ("qvconsulta-odbc-o-" + std::to_string(::getpid()))).string();
    const Saida o = Rodar({"run", "-o", saida, "--connect", m.cadeia, arquivo.Caminho()});
    EXPECT_EQ(o.status, 0) << o.erro;
    EXPECT_EQ(o.saida, "");
    std::ifstream f(saida, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), {}), padrao.saida);
    fs::remove(saida);
  }
}

TEST(Odbc, NeverPrintsAPassword) {
  for (Motor& m : Motores()) {
    SCOPED_TRACE(std::string(m.banco->Nome()));
    // PostgreSQL's own password; for SQLite, which needs none, one in braces
    // with a ';' and a '}' in it, and a second key.
    const char* pg = std::getenv("PGPASSWORD");
    const bool postgres = m.banco->Nome() == "PostgreSQL";
    const std::string senha = postgres && pg != nullptr ? pg : "s3cr3t-Qv;}x";
    const std::string extra = postgres ? ";Pwd=" + senha : ";PWD={s3cr3t-Qv;}}x};Password=s3cr3t";
    const std::string cadeia = postgres ? m.cadeia : m.cadeia + extra;
    ASSERT_GE(senha.size(), 6u);
    const std::string arquivo_cadeia =
        (fs::temp_directory_path() / ("qvconsulta-odbc-cadeia-" + std::to_string(::getpid())))
            .string();
    std::ofstream(arquivo_cadeia) << cadeia << "\n";
    TConsultaGeralPar recusado = ParametrosBase();
    recusado.Periodo.clear();
    const Parametros bom(ParametrosBase()), ruim(recusado);
    std::vector<Saida> saidas = {
        Rodar({"run", "--connect", cadeia, bom.Caminho()}),
        Rodar({"run", "--connect", "@" + arquivo_cadeia, "--by-branch", bom.Caminho()}),
        Rodar({"run", ruim.Caminho()}, {{"QVCONSULTA_CONNECT", cadeia}}),
        Rodar({"run", "--connect", "Driver=/nowhere/driver.so" + extra, bom.Caminho()}),
    };
    fs::remove(arquivo_cadeia);
    EXPECT_EQ(saidas[0].status, 0) << saidas[0].erro;
    EXPECT_EQ(saidas[1].status, 0) << saidas[1].erro;
    EXPECT_EQ(saidas[2].status, 1) << saidas[2].erro;
    EXPECT_EQ(saidas[3].status, 3) << saidas[3].erro;
    for (const Saida& s : saidas) {
      EXPECT_EQ(s.saida.find(senha.substr(0, 6)), std::string::npos) << s.saida;
      EXPECT_EQ(s.erro.find(senha.substr(0, 6)), std::string::npos) << s.erro;
    }
  }
}

// `cadeia` with the value of its Pwd= key (there is one) replaced.
std::string ComSenha(const std::string& cadeia, const std::string& senha) {
  const std::size_t inicio = cadeia.find("Pwd=") + 4;
  return cadeia.substr(0, inicio) + senha +
         cadeia.substr(std::min(cadeia.find(';', inicio), cadeia.size()));
}

// Passwords that stand inside the words of the drivers' messages: the
// messages come out whole, and only the connection string the tool prints
// shows the password masked.
TEST(Odbc, PasswordsInsideWordsLeaveTheMessagesWhole) {
  TConsultaGeralPar recusado = ParametrosBase();
  recusado.Periodo.clear();
  const Parametros ruim(recusado);
  for (Motor& m : Motores()) {
    SCOPED_TRACE(std::string(m.banco->Nome()));
    const bool postgres = m.banco->Nome() == "PostgreSQL";
    for (const std::string senha : {"e", "ost", "x", "s", "a"}) {
      SCOPED_TRACE(senha);
      // PostgreSQL refuses the wrong password; SQLite takes any and refuses
      // the query.
      const std::string cadeia = postgres ? ComSenha(m.cadeia, senha) : m.cadeia + ";Pwd=" + senha;
      const Saida s = Rodar({"run", "--connect", cadeia, ruim.Caminho()});
      EXPECT_EQ(s.status, postgres ? 3 : 1) << s.erro;
      const std::string mensagem = postgres
                                       ? "password authentication failed for user \"" +
                                             std::string(std::getenv("QVCONSULTA_PGUSER")) + "\""
                                       : "near \"and\": syntax error";
      EXPECT_NE(s.erro.find(mensagem), std::string::npos) << s.erro;
      if (postgres) {
        EXPECT_NE(s.erro.find("with '" + ComSenha(cadeia, "***") + "'"), std::string::npos)
            << s.erro;
      }
      std::size_t mascaras = 0;
      for (std::size_t p = 0; (p = s.erro.find("***", p)) != std::string::npos; ++p) ++mascaras;
      EXPECT_EQ(mascaras, postgres ? 1u : 0u) << s.erro;
      EXPECT_EQ(s.erro.find("Pwd=" + senha), std::string::npos) << s.erro;
    }
  }
}

// The connection string of a failed connect, or a connection the server
// ends: status 3, said as what it is, and no diagnosis of the text.
TEST(Odbc, ALostOrMissingConnectionHasAStatusOfItsOwn) {
  const Parametros bom(ParametrosBase());
  const Saida sem_driver = Rodar({"run", "--connect", "Driver=/nowhere/driver.so", bom.Caminho()});
  EXPECT_EQ(sem_driver.status, 3) << sem_driver.erro;
  EXPECT_TRUE(sem_driver.erro.starts_with(
      "qvconsulta: cannot connect to the database with 'Driver=/nowhere/driver.so'\n"))
      << sem_driver.erro;
  std::string motivo;
  std::unique_ptr<Banco> pg = AbrirPostgres(motivo);
  if (pg == nullptr) GTEST_SKIP() << motivo;
  const std::string cadeia = pg->CadeiaOdbc(QVCONSULTA_DRIVER_PG);
  // No server where the string points (the cluster's socket folder, a port
  // no server listens on), as when the server is stopped: status 3, with
  // the string, password masked, and without the text's diagnosis.
  const std::size_t porta = cadeia.find(";Port=") + 6;
  const std::string parado = cadeia.substr(0, porta) + "1" + cadeia.substr(cadeia.find(';', porta));
  for (const char* modo : {"--format=csv", "--by-branch"}) {
    const Saida s = Rodar({"run", modo, "--connect", parado, bom.Caminho()});
    EXPECT_EQ(s.status, 3) << s.erro;
    EXPECT_EQ(s.saida, "");
    EXPECT_TRUE(s.erro.starts_with("qvconsulta: cannot connect to the database with '" +
                                   ComSenha(parado, "***") + "'\n  SQLSTATE 08"))
        << s.erro;
    EXPECT_EQ(s.erro.find("parameter text"), std::string::npos) << s.erro;
  }
  // The session ends itself while the query runs.
  TConsultaGeralPar perdido = ParametrosBase();
  perdido.Periodo =
      u"'2024-03-04' and (select '2024-03-06'::date from pg_terminate_backend(pg_backend_pid()))";
  const Parametros arquivo(perdido);
  for (const std::vector<std::string>& argumentos :
       {std::vector<std::string>{"run", "--connect", cadeia, arquivo.Caminho()},
        std::vector<std::string>{"run", "--by-branch", "--connect", cadeia, arquivo.Caminho()}}) {
    const Saida s = Rodar(argumentos);
    EXPECT_EQ(s.status, 3) << s.erro;
    EXPECT_EQ(s.saida, "");
    EXPECT_TRUE(s.erro.starts_with("qvconsulta: the connection to the database was lost\n"))
        << s.erro;
    EXPECT_NE(s.erro.find("  SQLSTATE 57P01: "), std::string::npos) << s.erro;
    EXPECT_EQ(s.erro.find("parameter text"), std::string::npos) << s.erro;
  }
}

// Text beyond Latin-1 and beyond the BMP, compared in a transaction
// fragment and selected from the database, through psqlODBC (wide entry
// points) and the SQLite ODBC driver (narrow ones only, reading UTF-8): the
// rows are those the database gives through its own library.
TEST(Odbc, TextBeyondLatin1ReachesEachDriverAndComesBackUnchanged) {
  for (Motor& m : Motores()) {
    SCOPED_TRACE(std::string(m.banco->Nome()));
    m.banco->Executar(
        "update FAT_TIPO_TRANSACAO set TIPO = '\u0661', DES_TIPO_TRANSACAO = 'ção\u0661😀' "
        "where TIPO_TRANSACAO = 'P33'");
    TConsultaGeralPar par = ParametrosBase();
    par.Transacoes =
        u"select TIPO_TRANSACAO from FAT_TIPO_TRANSACAO where DES_TIPO_TRANSACAO = 'ção\u0661😀'";
    const Parametros arquivo(par);
    const Saida s = Rodar({"run", "--format", "csv", "--connect", m.cadeia, arquivo.Caminho()});
    ASSERT_EQ(s.status, 0) << s.erro;
    const Resultado esperado = m.banco->Consultar(Sql(par));
    // The fragment matched: the return of type P33 is there, with its type.
    ASSERT_NE(
        std::find_if(esperado.linhas.begin(), esperado.linhas.end(),
                     [](const std::string& l) { return l.find("|\u0661|") != std::string::npos; }),
        esperado.linhas.end());
    EXPECT_EQ(ComoResultado(s.saida).linhas, esperado.linhas);
    // And the database's message, when it quotes such text.
    par.Transacoes = u"select ção\u0661😀";
    const Parametros recusado(par);
    const Saida r = Rodar({"run", "--connect", m.cadeia, recusado.Caminho()});
    EXPECT_EQ(r.status, 1) << r.erro;
    EXPECT_NE(r.erro.find("ção\u0661😀"), std::string::npos) << r.erro;
  }
}

// psqlODBC's ANSI driver has no wide entry points and is not known to read
// UTF-8: a query beyond ASCII is not run, and one line says which
// characters it holds.
TEST(Odbc, ADriverThatCannotCarryTheTextGetsNone) {
#ifndef QVCONSULTA_DRIVER_PG_ANSI
  GTEST_SKIP() << "psqlODBC's ANSI driver (psqlodbca.so) was not found";
#else
  std::string motivo;
  std::unique_ptr<Banco> pg = AbrirPostgres(motivo);
  if (pg == nullptr) GTEST_SKIP() << motivo;
  TConsultaGeralPar par = ParametrosBase();
  par.Transacoes = u"'ção\u0661😀'";
  const Parametros arquivo(par);
  const Saida s =
      Rodar({"run", "--connect", pg->CadeiaOdbc(QVCONSULTA_DRIVER_PG_ANSI), arquivo.Caminho()});
  EXPECT_EQ(s.status, 2) << s.erro;
  EXPECT_EQ(s.saida, "");
  EXPECT_EQ(
      s.erro,
      "qvconsulta: the query was not run: it holds U+00E7 'ç', U+00E3 'ã', U+0661 '\u0661', "
      "U+1F600 '😀', which this connection cannot carry: the driver has no wide (UTF-16) "
      "entry points, and it is not known to read UTF-8, so only ASCII reaches it unchanged\n");
#endif
}

// A date before the common era keeps it, as PostgreSQL writes it. psqlODBC
// hands it over only from a timestamp column (a date column's era it drops
// in every form); SQLite's driver hands over the text the database holds,
// in PostgreSQL's form or ISO 8601's.
TEST(Odbc, ADateBeforeTheCommonEraKeepsItsEra) {
  for (Motor& m : Motores()) {
    SCOPED_TRACE(std::string(m.banco->Nome()));
    const bool postgres = m.banco->Nome() == "PostgreSQL";
    TConsultaGeralPar par = ParametrosBase();
    std::vector<std::string> datas;
    if (postgres) {
      m.banco->Executar(
          "alter table FAT_MOVIMENTO_CAPA alter column DTA_ENTRADA_SAIDA type timestamp; "
          "update FAT_MOVIMENTO_CAPA set DTA_ENTRADA_SAIDA = '0044-03-15 13:14:15.5 BC' "
          "where NUMERO_NOTA_FISCAL = 1001");
      par.Periodo = u"'0045-01-01 BC' and '2024-03-06'";
      datas = {"0044-03-15 13:14:15.5 BC"};
    } else {
      m.banco->Executar(
          "update FAT_MOVIMENTO_CAPA set DTA_ENTRADA_SAIDA = '-0043-03-15' "
          "where NUMERO_NOTA_FISCAL = 1001; "
          "update FAT_MOVIMENTO_CAPA set DTA_ENTRADA_SAIDA = '0044-03-16 BC' "
          "where NUMERO_NOTA_FISCAL = 1003");
      par.Periodo = u"'' and '2024-03-06'";
      datas = {"0044-03-15 BC", "0044-03-16 BC"};
    }
    const Parametros arquivo(par);
    const Saida s = Rodar({"run", "--format", "csv", "--connect", m.cadeia, arquivo.Caminho()});
    ASSERT_EQ(s.status, 0) << s.erro;
    for (const std::string& data : datas) {
      EXPECT_NE(s.saida.find("\r\nP,1,1," + data + ","), std::string::npos) << s.saida;
    }
    // PostgreSQL writes it so itself.
    if (postgres) {
      EXPECT_EQ(ComoResultado(s.saida).linhas, m.banco->Consultar(Sql(par)).linhas);
    }
  }
}

// The timeout is what the driver holds after it is set, or the query is not
// run: SQLite's driver takes the value and applies none; psqlODBC holds the
// largest the tool takes.
TEST(Odbc, ATimeoutTheDriverDoesNotHoldIsNeverClaimed) {
  const Parametros arquivo(ParametrosBase());
  for (Motor& m : Motores()) {
    SCOPED_TRACE(std::string(m.banco->Nome()));
    const Saida s =
        Rodar({"run", "--timeout", "2147483", "--connect", m.cadeia, arquivo.Caminho()});
    if (m.banco->Nome() == "PostgreSQL") {
      EXPECT_EQ(s.status, 0) << s.erro;
      EXPECT_EQ(ComoResultado(s.saida).linhas, m.banco->Consultar(Sql(ParametrosBase())).linhas);
    } else {
      EXPECT_EQ(s.status, 2) << s.erro;
      EXPECT_EQ(s.saida, "");
      EXPECT_EQ(s.erro,
                "qvconsulta: the driver applies no query timeout: given 2147483 s, it holds none, "
                "so the query was not run\n");
    }
  }
}

TEST(Odbc, TheTimeoutAndCtrlCStopTheStatement) {
  std::string motivo;
  std::unique_ptr<Banco> pg = AbrirPostgres(motivo);
  if (pg == nullptr) GTEST_SKIP() << motivo;
  const std::string cadeia = pg->CadeiaOdbc(QVCONSULTA_DRIVER_PG);
  // A period whose upper bound takes the server five seconds to give.
  TConsultaGeralPar lento = ParametrosBase();
  lento.Periodo = u"'2024-03-04' and (select '2024-03-06'::date from pg_sleep(5))";
  const Parametros arquivo(lento);
  const Saida tempo = Rodar({"run", "--timeout", "1", "--connect", cadeia, arquivo.Caminho()});
  EXPECT_EQ(tempo.status, 1);
  EXPECT_NE(tempo.erro.find("ran longer than its 1 s (--timeout)"), std::string::npos)
      << tempo.erro;
  const Saida interrompido = Rodar({"run", "--connect", cadeia, arquivo.Caminho()}, {}, {}, 1000);
  EXPECT_EQ(interrompido.status, 130);
  EXPECT_NE(interrompido.erro.find("interrupted"), std::string::npos) << interrompido.erro;
}

TEST(Odbc, RefusesWhatItCannotUse) {
  struct Caso {
    std::vector<std::string> argumentos;
    std::map<std::string, std::string> ambiente;
    const char* erro;
  };
  const Caso casos[] = {
      {{"run", "-"}, {}, "run needs a connection string"},
      {{"run", "--format", "xml", "--connect", "x", "-"},
       {},
       "--format takes table, csv, tsv, markdown or json, not 'xml'"},
      {{"run", "--merged", "--connect", "x", "-"}, {}, "--merged goes with --by-branch"},
      {{"run", "-o", "/nowhere/rows.csv", "--connect", "x", "-"},
       {},
       "cannot write '/nowhere/rows.csv': No such file or directory"},
      {{"run", "--timeout", "-3", "--connect", "x", "-"}, {}, "--timeout takes whole seconds"},
      {{"run", "--timeout", " 1", "--connect", "x", "-"}, {}, "--timeout takes whole seconds"},
      {{"run", "--timeout", "+1", "--connect", "x", "-"}, {}, "--timeout takes whole seconds"},
      {{"run", "--timeout", "1 ", "--connect", "x", "-"}, {}, "--timeout takes whole seconds"},
      {{"run", "--timeout", "2147484", "--connect", "x", "-"},
       {},
       "qvconsulta: run: --timeout takes at most 2147483 seconds, not '2147484'"},
      {{"run", "--timeout", "4294967296", "--connect", "x", "-"},
       {},
       "--timeout takes at most 2147483 seconds"},
      {{"run", "--connect", "@/nowhere/cadeia", "-"}, {}, "cannot read '/nowhere/cadeia'"},
      {{"run", "-", "-"}, {{"QVCONSULTA_CONNECT", "x"}}, "more than one input file"},
  };
  for (const Caso& c : casos) {
    const Saida s = Rodar(c.argumentos, c.ambiente);
    EXPECT_EQ(s.status, 2) << c.erro;
    EXPECT_NE(s.erro.find(c.erro), std::string::npos) << s.erro;
    EXPECT_EQ(std::count(s.erro.begin(), s.erro.end(), '\n'), 1) << s.erro;
  }
}

// `n` more parts invoices of Monday, each its own row of the query (a branch
// of a company of its own), in both engines' SQL.
std::string NotasDePecas(int n) {
  const std::string numeros =
      "with recursive g(n) as (select 1 union all select n + 1 from g"
      " where n < " +
      std::to_string(n) + ") ";
  return "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL,"
         " SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, EMPRESA_ORIGEM, REVENDA_ORIGEM,"
         " DEPARTAMENTO, DTA_ENTRADA_SAIDA, STATUS, USUARIO, CONTATO) " +
         numeros +
         "select 1, 1000 + n, n, '1', 'P21', 1, 1, 1, 1, '2024-03-04', 'F', 10, 501 from g;"
         "insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL,"
         " SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, ITEM, ITEM_ESTOQUE, VAL_TOTAL_REAL_ITEM) " +
         numeros + "select 1, 1000 + n, n, '1', 'P21', 1, 1, 101, 10.00 from g;";
}

TEST(Odbc, AClosedStandardOutputFailsAsInEveryMode) {
  for (Motor& m : Motores()) {
    SCOPED_TRACE(std::string(m.banco->Nome()));
    const Parametros arquivo(ParametrosBase());
    for (const char* modo : {"--format=csv", "--by-branch"}) {
      SCOPED_TRACE(modo);
      // The driver's socket, or any file the driver opens, never takes the
      // closed descriptor and the rows.
      const Saida s =
          Rodar({"run", modo, "--connect", m.cadeia, arquivo.Caminho()}, {}, {}, 0, true);
      EXPECT_EQ(s.status, 2);
      EXPECT_EQ(s.erro, "qvconsulta: cannot write standard output: Bad file descriptor\n");
    }
  }
}

TEST(Odbc, SaysWhereTheMappingStoppedBeforeItRunsAndFirstWhenRefused) {
  // VendaDireta is no Boolean: the mapping stops at field 9, and the
  // DeducoesVeiculos and Periodo it never reads are empty, which the
  // database refuses.
  std::string texto = detalhe::ParaUtf8(ParametrosEmJson(ParametrosBase()));
  const std::string dado = "\"VendaDireta\":false";
  ASSERT_NE(texto.find(dado), std::string::npos) << texto;
  texto.replace(texto.find(dado), dado.size(), "\"VendaDireta\":\"sim\"");
  const Parametros parou(texto);
  // A NUL inside the object: the module reads no JSON at all.
  const Parametros nul(std::string("{\"ConsiderarRevenda\": 1,\0 \"EmpresaPadrao\": 2}", 45));
  struct Caso {
    const Parametros& arquivo;
    std::vector<std::string> antes;    // the lines before the run
    std::vector<std::string> paradas;  // the report's first findings
  };
  // The report places them as --explain does: the stop at VendaDireta's
  // member (the text is one line), the NUL without a place, the text that is
  // no JSON where the reader gave up.
  const std::string coluna = std::to_string(texto.find("\"VendaDireta\"") + 1);
  const Caso casos[] = {
      {parou,
       {"qvconsulta: the mapping stopped at field 9 of 23, VendaDireta: it and the 14 fields after "
        "it keep their defaults (see --explain)"},
       {"  " + parou.Caminho() + ":1:" + coluna +
        ": error: the mapping stopped at VendaDireta, field 9: DeducoesVeiculos, Periodo and 12 "
        "more fields were never read [TextoSemNumero]"}},
      {nul,
       {"qvconsulta: the text ends at a NUL at byte 24: what follows is not read",
        "qvconsulta: the text is no JSON: every field keeps its default (see --explain)"},
       {"  " + nul.Caminho() +
            ": error: the text ends at a NUL at byte 24: what follows is not read",
        "  " + nul.Caminho() +
            ":1:25: error: the text is no JSON: DeducoesVeiculos, Periodo and 21 more fields were "
            "never read [TextoNaoJson]"}},
  };
  for (Motor& m : Motores()) {
    SCOPED_TRACE(std::string(m.banco->Nome()));
    for (const Caso& c : casos) {
      for (const bool por_ramo : {false, true}) {
        SCOPED_TRACE(por_ramo ? "--by-branch" : "--format=csv");
        const Saida s = Rodar({"run", por_ramo ? "--by-branch" : "--format=csv", "--connect",
                               m.cadeia, c.arquivo.Caminho()});
        EXPECT_EQ(s.status, 1) << s.erro;
        // By branch, the table says each is refused; the whole query has no
        // row to print.
        if (por_ramo) {
          EXPECT_EQ(ComoResultado(s.saida).linhas.size(), 5u) << s.saida;
        } else {
          EXPECT_EQ(s.saida, "");
        }
        const std::vector<std::string> linhas = Linhas(s.erro);
        ASSERT_GT(linhas.size(), c.antes.size() + 1) << s.erro;
        for (std::size_t j = 0; j < c.antes.size(); ++j) EXPECT_EQ(linhas[j], c.antes[j]);
        EXPECT_EQ(linhas[c.antes.size()],
                  por_ramo
                      ? "qvconsulta: the database refused 3 of the 3 branches alone, and the whole "
                        "query"
                      : "qvconsulta: the database refused the query");
        const std::size_t d = static_cast<std::size_t>(
            std::find(linhas.begin(), linhas.end(), "What the parameter text's diagnosis says:") -
            linhas.begin());
        ASSERT_LT(d + c.paradas.size() + 2, linhas.size()) << s.erro;
        for (std::size_t j = 0; j < c.paradas.size(); ++j) {
          EXPECT_EQ(linhas[d + 1 + j], c.paradas[j]) << s.erro;
        }
        // Then the warnings that predict the refusal.
        const std::size_t a = d + 1 + c.paradas.size();
        EXPECT_TRUE(linhas[a].ends_with(" [DeducoesVeiculosVazia]")) << s.erro;
        EXPECT_TRUE(linhas[a + 1].ends_with(" [PeriodoVazio]")) << s.erro;
      }
    }
  }
  // A UTF-16 text is refused before anything runs.
  const Parametros utf16(std::string("\xFF\xFE{\0}\0", 6));
  const Saida s = Rodar({"run", "--connect", "Driver=/nowhere", utf16.Caminho()});
  EXPECT_EQ(s.status, 2);
  EXPECT_EQ(s.erro,
            "qvconsulta: input is UTF-16, not UTF-8 (it starts with the byte order mark FF FE)\n");
}

TEST(Odbc, TheTableEscapesControlCharactersOfValues) {
  std::vector<Motor> motores = Motores();
  Motor& sqlite = motores.front();
  ASSERT_EQ(sqlite.banco->Nome(), "SQLite");
  // SQLite's union takes a text among numbers: the vehicle rows' deduction
  // is an escape sequence, a bell, a backspace and a carriage return.
  TConsultaGeralPar par = ParametrosBase();
  par.DeducoesVeiculos = u"char(27) || '[31m' || char(7) || char(8) || char(13) || 'x'";
  const Parametros arquivo(par);
  const Saida tabela = Rodar({"run", "-f", "table", "-c", sqlite.cadeia, arquivo.Caminho()});
  ASSERT_EQ(tabela.status, 0) << tabela.erro;
  EXPECT_NE(tabela.saida.find("\\u001b[31m\\u0007\\u0008\\u000dx"), std::string::npos)
      << tabela.saida;
  EXPECT_EQ(std::count_if(tabela.saida.begin(), tabela.saida.end(),
                          [](char c) { return (c >= 0 && c < 0x20 && c != '\n') || c == 0x7F; }),
            0)
      << tabela.saida;
  // CSV and JSON are data: CSV keeps the bytes, JSON escapes them as JSON does.
  const Saida csv = Rodar({"run", "-f", "csv", "-c", sqlite.cadeia, arquivo.Caminho()});
  EXPECT_NE(csv.saida.find("\"\x1b[31m\x07\x08\rx\""), std::string::npos) << csv.saida;
  const Saida json = Rodar({"run", "-f", "json", "-c", sqlite.cadeia, arquivo.Caminho()});
  EXPECT_NE(json.saida.find("\"\\u001b[31m\\u0007\\u0008\\rx\""), std::string::npos) << json.saida;
}

TEST(Odbc, TheTableWritesEveryRowOfResultsLongerThanItsBlock) {
  for (Motor& m : Motores()) {
    SCOPED_TRACE(std::string(m.banco->Nome()));
    // Rows for ten blocks of the table.
    m.banco->Executar(NotasDePecas(9500));
    const std::size_t esperadas = m.banco->Consultar(Sql(ParametrosBase())).linhas.size();
    const Parametros arquivo(ParametrosBase());
    const Saida s = Rodar({"run", "-f", "table", "-c", m.cadeia, arquivo.Caminho()});
    ASSERT_EQ(s.status, 0) << s.erro;
    std::vector<std::string> linhas = Linhas(s.saida);
    ASSERT_EQ(linhas.size(), esperadas + 3);
    // The header once, its rule under it, each column at least as wide as
    // the first block's widest value, and the footer that counts them.
    EXPECT_EQ(linhas.back(), "(" + std::to_string(esperadas) + " rows)");
    linhas.pop_back();
    EXPECT_EQ(linhas[1].find_first_not_of("- "), std::string::npos) << linhas[1];
    for (std::size_t i = 2; i < linhas.size(); ++i) {
      ASSERT_NE(linhas[i], linhas[0]) << i;
      ASSERT_NE(linhas[i].find_first_not_of("- "), std::string::npos) << i;
    }
    for (std::size_t i = 2; i < 1002; ++i) ASSERT_LE(linhas[i].size(), linhas[1].size()) << i;
  }
}

// The tool's output is read from a pipe; once some rows have come, the
// server ends the tool's session while the tool waits for the pipe.
TEST(Odbc, AFailureInTheMiddleLeavesWholeRowsAndSaysHowMany) {
  std::string motivo;
  std::unique_ptr<Banco> pg = AbrirPostgres(motivo);
  if (pg == nullptr) GTEST_SKIP() << motivo;
  constexpr int kNotas = 20000;
  pg->Executar(NotasDePecas(kNotas));
  // psqlODBC reads the result through a cursor, 100 rows a fetch, under a
  // name of this process's own.
  const std::string nome = "qvconsulta-corte-" + std::to_string(::getpid());
  const std::string cadeia = pg->CadeiaOdbc(QVCONSULTA_DRIVER_PG) +
                             ";UseDeclareFetch=1;Fetch=100;pqopt={application_name=" + nome + "}";
  const Parametros arquivo(ParametrosBase());
  const std::string arquivo_erro =
      (fs::temp_directory_path() / ("qvconsulta-odbc-corte-" + std::to_string(::getpid())))
          .string();
  int tubo[2];
  ASSERT_EQ(pipe(tubo), 0);
  const pid_t filho = fork();
  if (filho == 0) {
    close(tubo[0]);
    const int e = open("/dev/null", O_RDONLY);
    dup2(e, 0);
    const int r = open(arquivo_erro.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    SerFerramenta({"run", "--format=csv", "--connect", cadeia, arquivo.Caminho()}, tubo[1], r);
  }
  close(tubo[1]);
  std::string saida;
  char bloco[1 << 16];
  auto ler = [&] {
    const ssize_t n = read(tubo[0], bloco, sizeof bloco);
    if (n > 0) saida.append(bloco, static_cast<std::size_t>(n));
    return n > 0;
  };
  while (saida.size() < 4096 && ler()) {
  }
  pg->Executar("select pg_terminate_backend(pid) from pg_stat_activity where application_name = '" +
               nome + "'");
  while (ler()) {
  }
  close(tubo[0]);
  int estado = 0;
  waitpid(filho, &estado, 0);
  std::ifstream f(arquivo_erro, std::ios::binary);
  const std::string erro(std::istreambuf_iterator<char>(f), {});
  fs::remove(arquivo_erro);
  // The session ended by the server is a lost connection.
  ASSERT_TRUE(WIFEXITED(estado)) << erro;
  EXPECT_EQ(WEXITSTATUS(estado), 3) << erro;
  EXPECT_TRUE(erro.starts_with("qvconsulta: the connection to the database was lost\n")) << erro;
  // What standard output holds is the header and whole rows, as many as
  // standard error says.
  const std::string marca = "qvconsulta: the output is incomplete: it holds the ";
  const std::size_t p = erro.find(marca);
  ASSERT_NE(p, std::string::npos) << erro;
  const std::size_t linhas = std::stoul(erro.substr(p + marca.size()));
  EXPECT_NE(erro.find(" rows read before the lost connection\n", p), std::string::npos) << erro;
  EXPECT_TRUE(saida.ends_with("\r\n"));
  EXPECT_EQ(Linhas(saida, "\r\n").size(), linhas + 1);
  EXPECT_GT(linhas, 0u);
  EXPECT_LT(linhas, std::size_t{kNotas});
  for (const std::string& l : Linhas(saida, "\r\n")) EXPECT_EQ(Campos(l).size(), 8u) << l;
}

}  // namespace
}  // namespace qvconsulta::teste
