// A thin layer over ODBC for the tool's run subcommand: a connection, a
// statement run once, its rows as text, and what the driver said when it
// refused. Texts cross ODBC unchanged or not at all: as UTF-16 through the W
// entry points where the driver has them, as UTF-8 through the narrow ones
// where it has none and reads UTF-8, and otherwise only when they are ASCII.
// They come back as UTF-8.
#ifndef QVCONSULTA_TOOLS_ODBC_H_
#define QVCONSULTA_TOOLS_ODBC_H_

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qvconsulta::ferramenta::odbc {

// One diagnostic record: the SQLSTATE and the driver's message.
struct Diagnostico {
  std::string estado;
  std::string mensagem;
};

// An ODBC call failed; `diagnosticos` holds what the driver said about it.
class ErroOdbc : public std::runtime_error {
 public:
  ErroOdbc(const std::string& contexto, std::vector<Diagnostico> diagnosticos);
  const std::vector<Diagnostico>& Diagnosticos() const { return diagnosticos_; }
  // The statement was cancelled (SQLSTATE HY008, or the server's 57014) or
  // timed out (HYT00).
  bool Interrompido() const;
  // There is no connection, or it was lost: SQLSTATE class 08, HYT01 (the
  // connection timed out) or PostgreSQL's 57P01 to 57P05 (the server ended
  // the session).
  bool SemConexao() const;
  // The driver or the driver manager could not allocate memory (HY001).
  bool SemMemoria() const;

 private:
  std::vector<Diagnostico> diagnosticos_;
};

// What the tool does not hand a driver, because the driver would not take it
// as given: the message says what and why. Nothing was run.
class Recusa : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// How texts cross a connection (see the top of this file).
enum class Passagem { Utf16, Utf8, Ascii };

// How a column's values are written: numbers as the database gives their
// text, dates and timestamps in ISO form with their era (EscreverData), the
// rest as text.
enum class TipoColuna { Texto, Numero, Data };

struct Coluna {
  std::string nome;
  TipoColuna tipo = TipoColuna::Texto;
};

struct Valor {
  bool nulo = false;
  std::string texto;  // UTF-8; empty when null
};

class Conexao {
 public:
  // Connects with the connection string, the driver asking nothing, and
  // finds how texts cross the connection. Throws ErroOdbc.
  explicit Conexao(std::u16string_view cadeia);
  ~Conexao();
  Conexao(const Conexao&) = delete;
  Conexao& operator=(const Conexao&) = delete;

 private:
  friend class Comando;
  void* ambiente_ = nullptr;
  void* conexao_ = nullptr;
  bool conectada_ = false;
  Passagem passagem_ = Passagem::Utf16;
};

// One statement of a connection. Cancelar may be called from another thread
// while Executar or Proxima run.
class Comando {
 public:
  explicit Comando(Conexao& conexao);
  ~Comando();
  Comando(const Comando&) = delete;
  Comando& operator=(const Comando&) = delete;

  // The statement's query timeout in seconds. Throws Recusa when the driver
  // then holds another (it may change the value, or ignore it), ErroOdbc.
  void LimitarTempo(unsigned long segundos);
  // Runs `sql` and reads its result's columns. Throws Recusa when the
  // connection cannot carry the text unchanged, ErroOdbc.
  void Executar(std::u16string_view sql);
  const std::vector<Coluna>& Colunas() const { return colunas_; }
  // The next row into `linha` (one value per column); false after the last.
  bool Proxima(std::vector<Valor>& linha);
  void Cancelar() noexcept;

 private:
  void LerValor(unsigned short coluna, TipoColuna tipo, Valor& valor);

  void* comando_ = nullptr;
  Passagem passagem_;
  std::vector<Coluna> colunas_;
};

}  // namespace qvconsulta::ferramenta::odbc

#endif  // QVCONSULTA_TOOLS_ODBC_H_
