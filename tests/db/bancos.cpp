/*
 * Puts PostgreSQL and SQLite behind one interface, so that the same SQL runs on both and the
 * answers compare as text. The opening functions at the end make a connection, hand it to an
 * engine object that closes it when destroyed, and load the fixture before returning. After that,
 * each engine's Consultar reduces a result to one common form, using the shared helpers at the
 * top. A refused statement leaves as ErroBanco; a failed open, connect or file read is a plain
 * std::runtime_error.
 */
#include "bancos.h"

#include <libpq-fe.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace qvconsulta::teste {
namespace {

std::string LerArquivo(const char* nome) {
  const std::string caminho = std::string(QVCONSULTA_DB_DIR) + "/" + nome;
  std::ifstream arquivo(caminho, std::ios::binary);
  if (!arquivo) throw std::runtime_error("cannot read " + caminho);
  std::ostringstream conteudo;
  conteudo << arquivo.rdbuf();
  return conteudo.str();
}

std::string Maiusculas(std::string texto) {
  // The cast matters: std::toupper is undefined for negative values, which a signed char holds for
  // non-ASCII bytes.
  for (char& c : texto) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return texto;
}

// Values come as PostgreSQL numeric text ("159.00", "0") or as SQLite
// integers and reals; both are written with two decimals so they compare.
std::string DuasCasas(double valor) {
  char texto[64];
  std::snprintf(texto, sizeof texto, "%.2f", valor);
  std::string resultado = texto;
  // A tiny negative such as -0.001 rounds to "-0.00", which would differ from the other engine's
  // "0.00".
  if (resultado == "-0.00") resultado = "0.00";
  return resultado;
}

std::string JuntarLinha(const std::vector<std::string>& campos) {
  std::string linha;
  for (std::size_t i = 0; i < campos.size(); ++i) {
    if (i > 0) linha += '|';
    linha += campos[i];
  }
  return linha;
}

// Picks value columns by position alone: of 8 columns, indexes 6 and 7. With one or two columns,
// every column counts as a value.
bool EhValor(int coluna, int colunas) { return coluna >= colunas - 2; }

class Postgres final : public Banco {
 public:
  explicit Postgres(PGconn* conexao) : conexao_(conexao) {}

  ~Postgres() override {
    // The name is set before the schema is created, so a fixture that fails halfway is dropped
    // too. The result is discarded, not checked through Executar, because a destructor must not
    // throw.
    if (!esquema_.empty()) {
      PQclear(PQexec(conexao_, ("drop schema " + esquema_ + " cascade").c_str()));
    }
    PQfinish(conexao_);
  }

  std::string_view Nome() const override { return "PostgreSQL"; }

  // Call after CarregarFixture: search_path belongs to a session, so the ODBC connection has to
  // set it again to find this object's tables. The braces keep that statement together as one
  // value.
  std::string CadeiaOdbc(const std::string& driver) const override {
    const char* senha = std::getenv("PGPASSWORD");
    return "Driver=" + driver + ";Server=" + PQhost(conexao_) + ";Port=" + PQport(conexao_) +
           ";Database=" + PQdb(conexao_) + ";Uid=" + PQuser(conexao_) +
           ";Pwd=" + (senha != nullptr ? senha : "") + ";ConnSettings={set search_path to " +
           esquema_ + "}";
  }

  void CarregarFixture() {
    // Process id plus counter keep schemas apart between processes and between objects of one
    // process: the second load in process 4321 uses qvteste_4321_2.
    static int carregados = 0;
    esquema_ = "qvteste_" + std::to_string(::getpid()) + "_" + std::to_string(++carregados);
    // search_path must be set before the scripts run, so that names without a schema resolve here.
    // ISO DateStyle gives dates as 2024-03-04.
    Executar(
        "set client_min_messages = warning; set DateStyle = ISO; "
        "drop schema if exists " +
        esquema_ + " cascade; create schema " + esquema_ + "; set search_path = " + esquema_);
    Executar(LerArquivo("schema.sql"));
    Executar(LerArquivo("data.sql"));
  }

  Resultado Consultar(const std::string& sql) override {
    PGresult* r = PQexec(conexao_, sql.c_str());
    if (PQresultStatus(r) != PGRES_TUPLES_OK) Falhar(r);
    Resultado resultado;
    const int colunas = PQnfields(r);
    for (int c = 0; c < colunas; ++c) resultado.colunas.push_back(Maiusculas(PQfname(r, c)));
    std::vector<std::string> campos(static_cast<std::size_t>(colunas));
    for (int l = 0; l < PQntuples(r); ++l) {
      for (int c = 0; c < colunas; ++c) {
        auto& campo = campos[static_cast<std::size_t>(c)];
        // Tested first because PQgetvalue gives an empty string for a null, which would otherwise
        // read as 0.00 or as empty text.
        if (PQgetisnull(r, l, c)) {
          campo = "NULL";
        } else if (EhValor(c, colunas)) {
          campo = DuasCasas(std::strtod(PQgetvalue(r, l, c), nullptr));
        } else {
          campo = PQgetvalue(r, l, c);
        }
      }
      resultado.linhas.push_back(JuntarLinha(campos));
    }
    PQclear(r);
    // Neither engine promises an order without ORDER BY; sorting removes that difference and keeps
    // duplicates.
    std::sort(resultado.linhas.begin(), resultado.linhas.end());
    return resultado;
  }

  void Executar(const std::string& script) override {
    PGresult* r = PQexec(conexao_, script.c_str());
    const ExecStatusType estado = PQresultStatus(r);
    // Rows are accepted and dropped, so a script may end in a select called for its effect.
    if (estado != PGRES_COMMAND_OK && estado != PGRES_TUPLES_OK) Falhar(r);
    PQclear(r);
  }

 private:
  [[noreturn]] static void Falhar(PGresult* r) {
    // Copied before PQclear, which frees the text along with the result.
    std::string mensagem = PQresultErrorMessage(r);
    PQclear(r);
    while (!mensagem.empty() && mensagem.back() == '\n') mensagem.pop_back();
    throw ErroBanco(mensagem);
  }

  PGconn* conexao_;
  std::string esquema_;
};

class Sqlite final : public Banco {
 public:
  explicit Sqlite(std::string arquivo = ":memory:") : arquivo_(std::move(arquivo)) {
    // Deletes an earlier database at that path, so the fixture's tables are created in an empty
    // one. A missing file is no error here.
    std::remove(arquivo_.c_str());
    if (sqlite3_open(arquivo_.c_str(), &banco_) != SQLITE_OK) {
      throw std::runtime_error("sqlite3_open failed");
    }
  }
  ~Sqlite() override { sqlite3_close(banco_); }

  std::string_view Nome() const override { return "SQLite"; }

  std::string CadeiaOdbc(const std::string& driver) const override {
    return arquivo_ == ":memory:" ? std::string() : "Driver=" + driver + ";Database=" + arquivo_;
  }

  Resultado Consultar(const std::string& sql) override {
    sqlite3_stmt* comando = nullptr;
    // Compiles only the first statement of the text. On failure no statement is created, so there
    // is nothing to finalize.
    if (sqlite3_prepare_v2(banco_, sql.c_str(), static_cast<int>(sql.size()), &comando, nullptr) !=
        SQLITE_OK) {
      Falhar();
    }
    Resultado resultado;
    const int colunas = sqlite3_column_count(comando);
    for (int c = 0; c < colunas; ++c) {
      resultado.colunas.push_back(Maiusculas(sqlite3_column_name(comando, c)));
    }
    std::vector<std::string> campos(static_cast<std::size_t>(colunas));
    int passo;
    while ((passo = sqlite3_step(comando)) == SQLITE_ROW) {
      for (int c = 0; c < colunas; ++c) {
        auto& campo = campos[static_cast<std::size_t>(c)];
        // SQLite types each value, not the column: text in a value column is kept as it stands,
        // and numbers outside the value columns take SQLite's own text form.
        switch (sqlite3_column_type(comando, c)) {
          case SQLITE_NULL: campo = "NULL"; break;
          case SQLITE_INTEGER:
          case SQLITE_FLOAT:
            if (EhValor(c, colunas)) {
              campo = DuasCasas(sqlite3_column_double(comando, c));
              break;
            }
            [[fallthrough]];
          default: campo = reinterpret_cast<const char*>(sqlite3_column_text(comando, c));
        }
      }
      resultado.linhas.push_back(JuntarLinha(campos));
    }
    // Finalized before the check so that a failed step also releases the statement; an open one
    // would keep sqlite3_close from closing the database.
    sqlite3_finalize(comando);
    if (passo != SQLITE_DONE) Falhar();
    std::sort(resultado.linhas.begin(), resultado.linhas.end());
    return resultado;
  }

  void Executar(const std::string& script) override {
    char* erro = nullptr;
    // Statements before the failing one stay applied unless the script opens a transaction.
    if (sqlite3_exec(banco_, script.c_str(), nullptr, nullptr, &erro) != SQLITE_OK) {
      const std::string mensagem = erro != nullptr ? erro : "sqlite3_exec failed";
      sqlite3_free(erro);
      throw ErroBanco(mensagem);
    }
  }

 private:
  [[noreturn]] void Falhar() { throw ErroBanco(sqlite3_errmsg(banco_)); }

  std::string arquivo_;
  sqlite3* banco_ = nullptr;
};

void IgnorarAviso(void*, const char*) {}

}  // namespace

std::unique_ptr<Banco> AbrirPostgres(std::string& motivo) {
  const char* host = std::getenv("QVCONSULTA_PGHOST");
  const char* porta = std::getenv("QVCONSULTA_PGPORT");
  const char* usuario = std::getenv("QVCONSULTA_PGUSER");
  // Missing settings return null, so a caller can skip; a server that is named but cannot be
  // reached throws instead. The user alone is optional.
  if (host == nullptr || porta == nullptr || *host == '\0' || *porta == '\0') {
    motivo =
        "QVCONSULTA_PGHOST and QVCONSULTA_PGPORT are not set: run the suite through "
        "scripts/test.sh, or as scripts/pg.sh ctest ..., to start a private PostgreSQL";
    return nullptr;
  }
  const char* chaves[] = {"host", "port", "user", "dbname", nullptr};
  const char* valores[] = {host, porta, usuario != nullptr ? usuario : "postgres", "postgres",
                           nullptr};
  PGconn* conexao = PQconnectdbParams(chaves, valores, 0);
  if (PQstatus(conexao) != CONNECTION_OK) {
    // The message belongs to the connection, so it is copied before PQfinish.
    const std::string mensagem = PQerrorMessage(conexao);
    PQfinish(conexao);
    throw std::runtime_error("cannot connect to PostgreSQL at " + std::string(host) + ": " +
                             mensagem);
  }
  PQsetNoticeProcessor(conexao, IgnorarAviso, nullptr);
  // From here the object owns the connection, so an exception while loading still closes it.
  auto banco = std::make_unique<Postgres>(conexao);
  banco->CarregarFixture();
  return banco;
}

std::unique_ptr<Banco> AbrirSqlite() { return AbrirSqlite(":memory:"); }

// Each ":memory:" call gives a separate database.
std::unique_ptr<Banco> AbrirSqlite(const std::string& arquivo) {
  auto banco = std::make_unique<Sqlite>(arquivo);
  banco->Executar(LerArquivo("schema.sql"));
  banco->Executar(LerArquivo("data.sql"));
  return banco;
}

}  // namespace qvconsulta::teste
