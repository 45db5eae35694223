// ODBC through its wide entry points: UTF-16 in, UTF-16 out.
#include "Odbc.h"

#ifdef _WIN32
#include <windows.h>
#endif
#include <sql.h>
#include <sqlext.h>

#include <cstdio>

#include "qvconsulta/interno/Codificacao.h"

namespace qvconsulta::ferramenta::odbc {
namespace {

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "ODBC's wide characters are UTF-16 code units");

SQLWCHAR* Largo(std::u16string_view s) {
  return reinterpret_cast<SQLWCHAR*>(const_cast<char16_t*>(s.data()));
}

bool Ok(SQLRETURN r) { return r == SQL_SUCCESS || r == SQL_SUCCESS_WITH_INFO; }

// The diagnostic records of a handle.
std::vector<Diagnostico> Diagnosticos(SQLSMALLINT tipo, SQLHANDLE handle) {
  std::vector<Diagnostico> ds;
  for (SQLSMALLINT i = 1;; ++i) {
    SQLWCHAR estado[6] = {};
    SQLINTEGER nativo = 0;
    SQLSMALLINT tamanho = 0;
    std::u16string mensagem(1024, u'\0');
    SQLRETURN r = SQLGetDiagRecW(tipo, handle, i, estado, &nativo, Largo(mensagem),
                                 static_cast<SQLSMALLINT>(mensagem.size()), &tamanho);
    if (r == SQL_SUCCESS_WITH_INFO && tamanho >= static_cast<SQLSMALLINT>(mensagem.size())) {
      mensagem.assign(static_cast<std::size_t>(tamanho) + 1, u'\0');
      r = SQLGetDiagRecW(tipo, handle, i, estado, &nativo, Largo(mensagem),
                         static_cast<SQLSMALLINT>(mensagem.size()), &tamanho);
    }
    if (!Ok(r)) break;
    mensagem.resize(std::min<std::size_t>(static_cast<std::size_t>(tamanho), mensagem.size()));
    while (!mensagem.empty() && (mensagem.back() == u'\n' || mensagem.back() == u'\r')) {
      mensagem.pop_back();
    }
    ds.push_back({detalhe::ParaUtf8(std::u16string_view(reinterpret_cast<char16_t*>(estado), 5)),
                  detalhe::ParaUtf8(mensagem)});
  }
  return ds;
}

void Exigir(SQLRETURN r, SQLSMALLINT tipo, SQLHANDLE handle, const char* contexto) {
  if (!Ok(r)) throw ErroOdbc(contexto, Diagnosticos(tipo, handle));
}

TipoColuna Tipo(SQLSMALLINT tipo) {
  switch (tipo) {
    case SQL_NUMERIC:
    case SQL_DECIMAL:
    case SQL_INTEGER:
    case SQL_SMALLINT:
    case SQL_BIGINT:
    case SQL_TINYINT:
    case SQL_FLOAT:
    case SQL_REAL:
    case SQL_DOUBLE: return TipoColuna::Numero;
    case SQL_TYPE_DATE:
    case SQL_DATE: return TipoColuna::Data;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP: return TipoColuna::DataHora;
    default: return TipoColuna::Texto;
  }
}

}  // namespace

ErroOdbc::ErroOdbc(const std::string& contexto, std::vector<Diagnostico> diagnosticos)
    : std::runtime_error(contexto), diagnosticos_(std::move(diagnosticos)) {}

bool ErroOdbc::Interrompido() const {
  for (const Diagnostico& d : diagnosticos_) {
    // PostgreSQL's query_canceled comes when the driver cancels on time out.
    if (d.estado == "HY008" || d.estado == "HYT00" || d.estado == "57014") return true;
  }
  return false;
}

bool ErroOdbc::SemConexao() const {
  for (const Diagnostico& d : diagnosticos_) {
    if (d.estado.starts_with("08") || d.estado == "HYT01" ||
        (d.estado >= "57P01" && d.estado <= "57P05")) {
      return true;
    }
  }
  return false;
}

bool ErroOdbc::SemMemoria() const {
  for (const Diagnostico& d : diagnosticos_) {
    if (d.estado == "HY001") return true;
  }
  return false;
}

Conexao::Conexao(std::u16string_view cadeia) {
  SQLHANDLE ambiente = SQL_NULL_HANDLE;
  if (!Ok(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &ambiente))) {
    throw ErroOdbc("cannot start ODBC", {});
  }
  ambiente_ = ambiente;
  // ODBC passes an integer attribute in its pointer argument.
  // NOLINTNEXTLINE(performance-no-int-to-ptr)
  const auto versao = reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3);
  Exigir(SQLSetEnvAttr(ambiente, SQL_ATTR_ODBC_VERSION, versao, 0), SQL_HANDLE_ENV, ambiente,
         "cannot start ODBC");
  SQLHANDLE conexao = SQL_NULL_HANDLE;
  Exigir(SQLAllocHandle(SQL_HANDLE_DBC, ambiente, &conexao), SQL_HANDLE_ENV, ambiente,
         "cannot start ODBC");
  conexao_ = conexao;
  const std::u16string texto(cadeia);
  SQLSMALLINT tamanho = 0;
  Exigir(SQLDriverConnectW(conexao, nullptr, Largo(texto), static_cast<SQLSMALLINT>(texto.size()),
                           nullptr, 0, &tamanho, SQL_DRIVER_NOPROMPT),
         SQL_HANDLE_DBC, conexao, "cannot connect to the database");
  conectada_ = true;
}

Conexao::~Conexao() {
  if (conectada_) SQLDisconnect(conexao_);
  if (conexao_ != nullptr) SQLFreeHandle(SQL_HANDLE_DBC, conexao_);
  if (ambiente_ != nullptr) SQLFreeHandle(SQL_HANDLE_ENV, ambiente_);
}

Comando::Comando(Conexao& conexao) {
  SQLHANDLE comando = SQL_NULL_HANDLE;
  Exigir(SQLAllocHandle(SQL_HANDLE_STMT, conexao.conexao_, &comando), SQL_HANDLE_DBC,
         conexao.conexao_, "cannot make a statement");
  comando_ = comando;
}

Comando::~Comando() {
  if (comando_ != nullptr) SQLFreeHandle(SQL_HANDLE_STMT, comando_);
}

void Comando::LimitarTempo(unsigned long segundos) {
  // ODBC passes an integer attribute in its pointer argument.
  const SQLULEN limite = segundos;
  // NOLINTNEXTLINE(performance-no-int-to-ptr)
  const auto valor = reinterpret_cast<SQLPOINTER>(limite);
  Exigir(SQLSetStmtAttr(comando_, SQL_ATTR_QUERY_TIMEOUT, valor, 0), SQL_HANDLE_STMT, comando_,
         "cannot set the query timeout");
  // A driver may hold another value (SQLSTATE 01S02), or take the value and
  // apply none: only what it holds afterwards is the limit.
  SQLULEN tido = 0;
  Exigir(SQLGetStmtAttr(comando_, SQL_ATTR_QUERY_TIMEOUT, &tido, sizeof tido, nullptr),
         SQL_HANDLE_STMT, comando_, "cannot read the query timeout back");
  if (tido == limite) return;
  const std::string dado = std::to_string(segundos) + " s";
  throw Recusa(tido == 0 ? "the driver applies no query timeout: given " + dado +
                               ", it holds none, so the query was not run"
                         : "the driver holds a query timeout of " + std::to_string(tido) +
                               " s when given " + dado + ", so the query was not run");
}

void Comando::Executar(std::u16string_view sql) {
  if (sql.size() > static_cast<std::size_t>(INT32_MAX)) {
    throw ErroOdbc("the query is longer than ODBC can take", {});
  }
  const SQLRETURN r = SQLExecDirectW(comando_, Largo(sql), static_cast<SQLINTEGER>(sql.size()));
  // A statement that returns no rows gives SQL_NO_DATA, which is no failure.
  if (r != SQL_NO_DATA) Exigir(r, SQL_HANDLE_STMT, comando_, "the database refused the query");
  SQLSMALLINT n = 0;
  Exigir(SQLNumResultCols(comando_, &n), SQL_HANDLE_STMT, comando_, "cannot read the result");
  colunas_.clear();
  for (SQLUSMALLINT i = 1; i <= static_cast<SQLUSMALLINT>(n); ++i) {
    SQLWCHAR nome[256] = {};
    SQLSMALLINT tamanho = 0, tipo = 0, casas = 0, anulavel = 0;
    SQLULEN largura = 0;
    Exigir(SQLDescribeColW(comando_, i, nome, 256, &tamanho, &tipo, &largura, &casas, &anulavel),
           SQL_HANDLE_STMT, comando_, "cannot read the result");
    const std::size_t t = std::min<std::size_t>(static_cast<std::size_t>(tamanho), 255);
    colunas_.push_back(
        {detalhe::ParaUtf8(std::u16string_view(reinterpret_cast<char16_t*>(nome), t)), Tipo(tipo)});
  }
}

bool Comando::Proxima(std::vector<Valor>& linha) {
  const SQLRETURN r = SQLFetch(comando_);
  if (r == SQL_NO_DATA) return false;
  Exigir(r, SQL_HANDLE_STMT, comando_, "cannot read a row");
  linha.resize(colunas_.size());
  for (std::size_t i = 0; i < colunas_.size(); ++i) {
    LerValor(static_cast<unsigned short>(i + 1), colunas_[i].tipo, linha[i]);
  }
  return true;
}

void Comando::LerValor(unsigned short coluna, TipoColuna tipo, Valor& valor) {
  valor = Valor{};
  SQLLEN indicador = 0;
  char texto[64];
  if (tipo == TipoColuna::Data) {
    SQL_DATE_STRUCT d{};
    Exigir(SQLGetData(comando_, coluna, SQL_C_TYPE_DATE, &d, sizeof d, &indicador), SQL_HANDLE_STMT,
           comando_, "cannot read a value");
    if (indicador == SQL_NULL_DATA) {
      valor.nulo = true;
      return;
    }
    std::snprintf(texto, sizeof texto, "%04d-%02u-%02u", d.year, d.month, d.day);
    valor.texto = texto;
    return;
  }
  if (tipo == TipoColuna::DataHora) {
    SQL_TIMESTAMP_STRUCT t{};
    Exigir(SQLGetData(comando_, coluna, SQL_C_TYPE_TIMESTAMP, &t, sizeof t, &indicador),
           SQL_HANDLE_STMT, comando_, "cannot read a value");
    if (indicador == SQL_NULL_DATA) {
      valor.nulo = true;
      return;
    }
    std::snprintf(texto, sizeof texto, "%04d-%02u-%02u %02u:%02u:%02u", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    valor.texto = texto;
    if (t.fraction != 0) {
      std::snprintf(texto, sizeof texto, ".%09lu", static_cast<unsigned long>(t.fraction));
      std::string fracao = texto;
      while (fracao.back() == '0') fracao.pop_back();
      valor.texto += fracao;
    }
    return;
  }
  // Text, numbers among them, in pieces until the driver has no more.
  std::u16string lido;
  char16_t bloco[2048];
  for (;;) {
    const SQLRETURN r = SQLGetData(comando_, coluna, SQL_C_WCHAR, bloco, sizeof bloco, &indicador);
    if (r == SQL_NO_DATA) break;
    Exigir(r, SQL_HANDLE_STMT, comando_, "cannot read a value");
    if (indicador == SQL_NULL_DATA) {
      valor.nulo = true;
      return;
    }
    const std::size_t cabem = sizeof bloco / sizeof *bloco - 1;
    const bool inteiro = indicador != SQL_NO_TOTAL &&
                         static_cast<std::size_t>(indicador) / sizeof(char16_t) <= cabem;
    lido.append(bloco, inteiro ? static_cast<std::size_t>(indicador) / sizeof(char16_t) : cabem);
    if (r == SQL_SUCCESS) break;
  }
  valor.texto = detalhe::ParaUtf8(lido);
}

void Comando::Cancelar() noexcept {
  if (comando_ != nullptr) SQLCancel(comando_);
}

}  // namespace qvconsulta::ferramenta::odbc
