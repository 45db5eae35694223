// ODBC through its wide entry points, or its narrow ones where a driver has
// no wide ones: the text the driver gets is the text the tool gives.
#include "Odbc.h"

#ifdef _WIN32
#include <windows.h>
#endif
#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <type_traits>

#include "Valores.h"
#include "qvconsulta/interno/Codificacao.h"

namespace qvconsulta::ferramenta::odbc {
namespace {

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "ODBC's wide characters are UTF-16 code units");

SQLWCHAR* Largo(std::u16string_view s) {
  return reinterpret_cast<SQLWCHAR*>(const_cast<char16_t*>(s.data()));
}
SQLWCHAR* Largo(char16_t* s) { return reinterpret_cast<SQLWCHAR*>(s); }
SQLCHAR* Estreito(std::string_view s) {
  return reinterpret_cast<SQLCHAR*>(const_cast<char*>(s.data()));
}
SQLCHAR* Estreito(char* s) { return reinterpret_cast<SQLCHAR*>(s); }

// Texts a driver gives, as UTF-8: from UTF-16, or the bytes of a narrow
// entry point, which on a connection that passes text narrow are UTF-8 (or
// ASCII), a byte that is not becoming U+FFFD.
std::string Texto(std::u16string_view s) { return detalhe::ParaUtf8(s); }
std::string Texto(std::string_view s) {
  std::string out;
  for (;;) {
    std::size_t posicao = 0;
    if (detalhe::DeUtf8(s, posicao)) return out.append(s);
    out.append(s.substr(0, posicao)).append("\xEF\xBF\xBD");
    s.remove_prefix(std::min(posicao + 1, s.size()));
  }
}

bool Ok(SQLRETURN r) { return r == SQL_SUCCESS || r == SQL_SUCCESS_WITH_INFO; }

// Diagnostic record `i` of a handle, through the wide entry point (C is
// char16_t) or the narrow one (char); false when there is none.
template <class C>
bool LerDiagnostico(SQLSMALLINT tipo, SQLHANDLE handle, SQLSMALLINT i, Diagnostico& d) {
  C estado[6] = {};
  SQLINTEGER nativo = 0;
  SQLSMALLINT tamanho = 0;
  std::basic_string<C> mensagem(1024, C{});
  auto ler = [&] {
    const auto n = static_cast<SQLSMALLINT>(mensagem.size());
    if constexpr (std::is_same_v<C, char>) {
      return SQLGetDiagRec(tipo, handle, i, Estreito(estado), &nativo, Estreito(mensagem.data()), n,
                           &tamanho);
    } else {
      return SQLGetDiagRecW(tipo, handle, i, Largo(estado), &nativo, Largo(mensagem.data()), n,
                            &tamanho);
    }
  };
  SQLRETURN r = ler();
  if (r == SQL_SUCCESS_WITH_INFO && tamanho >= static_cast<SQLSMALLINT>(mensagem.size())) {
    // The longest message a SQLSMALLINT length holds, its NUL aside.
    mensagem.assign(std::min<std::size_t>(static_cast<std::size_t>(tamanho) + 1, INT16_MAX), C{});
    r = ler();
  }
  if (!Ok(r)) return false;
  mensagem.resize(std::min<std::size_t>(static_cast<std::size_t>(tamanho), mensagem.size()));
  while (!mensagem.empty() && (mensagem.back() == C{'\n'} || mensagem.back() == C{'\r'})) {
    mensagem.pop_back();
  }
  d = {Texto(std::basic_string_view<C>(estado, 5)), Texto(std::basic_string_view<C>(mensagem))};
  return true;
}

// The diagnostic records of a handle, read as the connection passes text.
std::vector<Diagnostico> Diagnosticos(SQLSMALLINT tipo, SQLHANDLE handle, Passagem passagem) {
  std::vector<Diagnostico> ds;
  for (SQLSMALLINT i = 1;; ++i) {
    Diagnostico d;
    if (!(passagem == Passagem::Utf16 ? LerDiagnostico<char16_t>(tipo, handle, i, d)
                                      : LerDiagnostico<char>(tipo, handle, i, d))) {
      break;
    }
    ds.push_back(std::move(d));
  }
  return ds;
}

void Exigir(SQLRETURN r, SQLSMALLINT tipo, SQLHANDLE handle, const char* contexto,
            Passagem passagem = Passagem::Utf16) {
  if (!Ok(r)) throw ErroOdbc(contexto, Diagnosticos(tipo, handle, passagem));
}

// How texts cross a connection. A driver manager that converts text for a
// driver without wide entry points changes characters beyond Latin-1 and
// the BMP (unixODBC keeps the low byte of each code unit, Windows' manager
// goes through the ANSI code page), and SQLNativeSqlW shows it: the driver
// gives back the text as it would run it, for this one unchanged.
Passagem Sondar(SQLHDBC conexao) {
  static constexpr std::u16string_view kSonda = u"'\u00E7\u0661\U0001F600'";
  char16_t volta[32] = {};
  SQLINTEGER tamanho = 0;
  if (Ok(SQLNativeSqlW(conexao, Largo(kSonda), static_cast<SQLINTEGER>(kSonda.size()), Largo(volta),
                       static_cast<SQLINTEGER>(std::size(volta)), &tamanho)) &&
      tamanho == static_cast<SQLINTEGER>(kSonda.size()) &&
      std::u16string_view(volta, kSonda.size()) == kSonda) {
    return Passagem::Utf16;
  }
  // SQLite 3 takes its SQL as UTF-8, and its drivers hand the narrow text
  // on as they get it.
  auto informacao = [conexao](SQLUSMALLINT qual) {
    char16_t texto[64] = {};
    SQLSMALLINT bytes = 0;
    if (!Ok(SQLGetInfoW(conexao, qual, Largo(texto), sizeof texto, &bytes)) || bytes < 0) {
      return std::u16string();
    }
    const std::size_t n = static_cast<std::size_t>(bytes) / sizeof(char16_t);
    return std::u16string(texto, std::min(n, std::size(texto) - 1));
  };
  if (informacao(SQL_DBMS_NAME) == u"SQLite" && informacao(SQL_DBMS_VER).starts_with(u"3.")) {
    return Passagem::Utf8;
  }
  return Passagem::Ascii;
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
    case SQL_DATE:
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP: return TipoColuna::Data;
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
  passagem_ = Sondar(conexao);
}

Conexao::~Conexao() {
  if (conectada_) SQLDisconnect(conexao_);
  if (conexao_ != nullptr) SQLFreeHandle(SQL_HANDLE_DBC, conexao_);
  if (ambiente_ != nullptr) SQLFreeHandle(SQL_HANDLE_ENV, ambiente_);
}

Comando::Comando(Conexao& conexao) : passagem_(conexao.passagem_) {
  SQLHANDLE comando = SQL_NULL_HANDLE;
  Exigir(SQLAllocHandle(SQL_HANDLE_STMT, conexao.conexao_, &comando), SQL_HANDLE_DBC,
         conexao.conexao_, "cannot make a statement", passagem_);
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
         "cannot set the query timeout", passagem_);
  // A driver may hold another value (SQLSTATE 01S02), or take the value and
  // apply none: only what it holds afterwards is the limit.
  SQLULEN tido = 0;
  Exigir(SQLGetStmtAttr(comando_, SQL_ATTR_QUERY_TIMEOUT, &tido, sizeof tido, nullptr),
         SQL_HANDLE_STMT, comando_, "cannot read the query timeout back", passagem_);
  if (tido == limite) return;
  const std::string dado = std::to_string(segundos) + " s";
  throw Recusa(tido == 0 ? "the driver applies no query timeout: given " + dado +
                               ", it holds none, so the query was not run"
                         : "the driver holds a query timeout of " + std::to_string(tido) +
                               " s when given " + dado + ", so the query was not run");
}

void Comando::Executar(std::u16string_view sql) {
  constexpr auto kMaximo = static_cast<std::size_t>(INT32_MAX);
  SQLRETURN r;
  if (passagem_ == Passagem::Utf16) {
    if (sql.size() > kMaximo) throw ErroOdbc("the query is longer than ODBC can take", {});
    r = SQLExecDirectW(comando_, Largo(sql), static_cast<SQLINTEGER>(sql.size()));
  } else {
    const bool ascii = passagem_ == Passagem::Ascii;
    if (const std::string fora = CaracteresSemPassagem(sql, ascii); !fora.empty()) {
      throw Recusa("the query was not run: it holds " + fora +
                   ", which this connection cannot carry: the driver has no wide (UTF-16) entry "
                   "points, and " +
                   (ascii ? "it is not known to read UTF-8, so only ASCII reaches it unchanged"
                          : "UTF-8, which it reads, has no unpaired surrogates"));
    }
    const std::string bytes = detalhe::ParaUtf8(sql);
    if (bytes.size() > kMaximo) throw ErroOdbc("the query is longer than ODBC can take", {});
    r = SQLExecDirect(comando_, Estreito(bytes), static_cast<SQLINTEGER>(bytes.size()));
  }
  // A statement that returns no rows gives SQL_NO_DATA, which is no failure.
  if (r != SQL_NO_DATA) {
    Exigir(r, SQL_HANDLE_STMT, comando_, "the database refused the query", passagem_);
  }
  SQLSMALLINT n = 0;
  Exigir(SQLNumResultCols(comando_, &n), SQL_HANDLE_STMT, comando_, "cannot read the result",
         passagem_);
  colunas_.clear();
  for (SQLUSMALLINT i = 1; i <= static_cast<SQLUSMALLINT>(n); ++i) {
    constexpr SQLSMALLINT kNome = 256;
    SQLSMALLINT tamanho = 0, tipo = 0, casas = 0, anulavel = 0;
    SQLULEN largura = 0;
    std::string nome;
    if (passagem_ == Passagem::Utf16) {
      char16_t largo[kNome] = {};
      Exigir(SQLDescribeColW(comando_, i, Largo(largo), kNome, &tamanho, &tipo, &largura, &casas,
                             &anulavel),
             SQL_HANDLE_STMT, comando_, "cannot read the result");
      nome = Texto(std::u16string_view(largo, std::clamp<SQLSMALLINT>(tamanho, 0, kNome - 1)));
    } else {
      char estreito[kNome] = {};
      Exigir(SQLDescribeCol(comando_, i, Estreito(estreito), kNome, &tamanho, &tipo, &largura,
                            &casas, &anulavel),
             SQL_HANDLE_STMT, comando_, "cannot read the result", passagem_);
      nome = Texto(std::string_view(estreito, std::clamp<SQLSMALLINT>(tamanho, 0, kNome - 1)));
    }
    colunas_.push_back({std::move(nome), Tipo(tipo)});
  }
}

bool Comando::Proxima(std::vector<Valor>& linha) {
  const SQLRETURN r = SQLFetch(comando_);
  if (r == SQL_NO_DATA) return false;
  Exigir(r, SQL_HANDLE_STMT, comando_, "cannot read a row", passagem_);
  linha.resize(colunas_.size());
  for (std::size_t i = 0; i < colunas_.size(); ++i) {
    LerValor(static_cast<unsigned short>(i + 1), colunas_[i].tipo, linha[i]);
  }
  return true;
}

void Comando::LerValor(unsigned short coluna, TipoColuna tipo, Valor& valor) {
  valor = Valor{};
  // Every value as text, in pieces until the driver has no more: numbers as
  // the database writes them, and dates and timestamps too, whose text keeps
  // an era that the date structures of ODBC drop in both drivers the tests
  // use.
  std::u16string lido;
  char16_t bloco[2048];
  for (;;) {
    SQLLEN indicador = 0;
    const SQLRETURN r = SQLGetData(comando_, coluna, SQL_C_WCHAR, bloco, sizeof bloco, &indicador);
    if (r == SQL_NO_DATA) break;
    Exigir(r, SQL_HANDLE_STMT, comando_, "cannot read a value", passagem_);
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
  valor.texto = Texto(lido);
  if (tipo == TipoColuna::Data) valor.texto = EscreverData(valor.texto);
}

void Comando::Cancelar() noexcept {
  if (comando_ != nullptr) SQLCancel(comando_);
}

}  // namespace qvconsulta::ferramenta::odbc
