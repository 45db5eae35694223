// The two databases the composed query is run on: a private PostgreSQL
// cluster (reached through libpq) and an in-process SQLite database, both
// loaded with schema.sql and data.sql from this folder.
#ifndef QVCONSULTA_TESTS_DB_BANCOS_H_
#define QVCONSULTA_TESTS_DB_BANCOS_H_

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct pg_conn;
struct sqlite3;

namespace qvconsulta::teste {

// A statement the database refused, with the database's own message.
class ErroBanco : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The rows of one query, each written as its columns joined by '|', sorted,
// so that two engines' answers compare as plain strings. NULL is written
// NULL; the last two columns (the values) are written with two decimals,
// whatever numeric type the engine gives them.
struct Resultado {
  std::vector<std::string> colunas;  // column names, upper case
  std::vector<std::string> linhas;
};

class Banco {
 public:
  virtual ~Banco() = default;
  virtual std::string_view Nome() const = 0;
  // Runs one query and returns its rows; throws ErroBanco when refused.
  virtual Resultado Consultar(const std::string& sql) = 0;
  // Runs a script of statements that return no rows; throws ErroBanco.
  virtual void Executar(const std::string& script) = 0;
  // An ODBC connection string for the same database, through `driver` (the
  // driver's library); empty when other processes cannot reach it.
  virtual std::string CadeiaOdbc(const std::string& driver) const = 0;
};

// Connects to the cluster named by QVCONSULTA_PGHOST, QVCONSULTA_PGPORT and
// QVCONSULTA_PGUSER (scripts/pg.sh sets them) and loads the fixture into a
// schema of this process's own, dropped again when the object goes. Returns
// null with `motivo` set when the variables are missing.
std::unique_ptr<Banco> AbrirPostgres(std::string& motivo);

// A fresh in-memory SQLite database with the fixture loaded; with `arquivo`,
// a database in that file, made anew.
std::unique_ptr<Banco> AbrirSqlite();
std::unique_ptr<Banco> AbrirSqlite(const std::string& arquivo);

}  // namespace qvconsulta::teste

#endif  // QVCONSULTA_TESTS_DB_BANCOS_H_
