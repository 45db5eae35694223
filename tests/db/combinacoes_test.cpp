// Every combination of the switches composes a query that PostgreSQL runs in
// both deduction forms and SQLite runs in the expression form, and all three
// answer with the same rows. Only the texts the caller makes invalid (an
// empty period, an empty deduction expression) are refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bancos.h"
#include "parametros_teste.h"
#include "support/Tabelas.h"

namespace qvconsulta::teste {
namespace {

constexpr std::u16string_view kEmpresas = u"1.1,1.2";
constexpr std::u16string_view kDepartamentos =
    u"1.1.1,1.1.2,1.1.3,1.1.4,1.1.5,1.2.1,1.2.3,2.1.1,2.1.2,2.1.3,2.1.4";
constexpr std::u16string_view kTimes = u"1.1.1,1.2.1";

// The Boolean fields of the field table (the five that add branches, and
// Separa_Val_Industrializacao, Nao_Subtrair_Franquia, SomarPCC_Servicos) run
// through all their combinations, each in both deduction forms, crossed with
// the six other switches (ConsiderarRevenda, one or three periods, the
// transaction and cost-line lists, EmpresaRevenda, Departamento, Times).
//
// With QVCONSULTA_DB_COMPLETO set (the dev test preset sets it), that is
// the full product, 16,384 parameter sets for eight flags. Otherwise (the
// sanitizer runs, where the same queries run again and only the composition
// is checked anew) each flag combination meets 8 of the 64 combinations of
// the six: the fractional factorial (a, b, c, a+b, a+c, b+c) over GF(2),
// shifted by a coset (x, y, z) that is a linear function of the flags.
// Within each 8 every pair of the six switches takes all four values; over
// the flags every one of the 64 meets a share of the flag combinations,
// within which every pair of flags takes all four values (the three coset
// equations and their sums involve at least three flags each). A flag that
// no equation names only doubles the combinations.
const std::vector<bool TConsultaGeralPar::*> kFlags = MembrosBooleanos();
const unsigned kBandeiras = 1u << kFlags.size();

// The bits of the named flags, as Combinar sets them.
unsigned Mascara(std::initializer_list<std::u16string_view> campos) {
  const std::vector<std::u16string_view> nomes = NomesBooleanos();
  unsigned m = 0;
  for (std::size_t k = 0; k < nomes.size(); ++k) {
    if (std::find(campos.begin(), campos.end(), nomes[k]) != campos.end()) m |= 1u << k;
  }
  return m;
}

bool Paridade(unsigned bits) { return (std::popcount(bits) & 1) != 0; }

struct Coset {
  bool x, y, z;
};

Coset CosetDe(unsigned bandeiras) {
  static const unsigned x = Mascara(
      {u"VendaDireta", u"nf_honda", u"Separa_Val_Industrializacao", u"Nao_Subtrair_Franquia"});
  static const unsigned y =
      Mascara({u"VendasInternas", u"nf_honda", u"OutrosServicosDevolucao", u"SomarPCC_Servicos"});
  static const unsigned z =
      Mascara({u"OutrosServicos", u"OutrosServicosDevolucao", u"Separa_Val_Industrializacao",
               u"Nao_Subtrair_Franquia", u"SomarPCC_Servicos"});
  return {Paridade(bandeiras & x), Paridade(bandeiras & y), Paridade(bandeiras & z)};
}

// Which of the three key lists a parameter set gives.
struct Filtros {
  bool empresas, departamentos, times;
};

Filtros DoDesenho(unsigned bandeiras, bool a, bool b, bool c) {
  const Coset k = CosetDe(bandeiras);
  return {(a ^ b ^ k.x) != 0, (a ^ c ^ k.y) != 0, (b ^ c ^ k.z) != 0};
}

bool ProdutoCompleto() {
  const char* v = std::getenv("QVCONSULTA_DB_COMPLETO");
  return v != nullptr && *v != '\0' && std::string_view(v) != "0";
}

// The key lists to combine with one flag combination and a, b, c.
std::vector<Filtros> FiltrosDe(unsigned bandeiras, bool a, bool b, bool c) {
  if (!ProdutoCompleto()) return {DoDesenho(bandeiras, a, b, c)};
  std::vector<Filtros> todos;
  for (unsigned f = 0; f < 8; ++f) todos.push_back({(f & 1) != 0, (f & 2) != 0, (f & 4) != 0});
  return todos;
}

// The expression form of one combination; its DB2 twin differs only in
// BancoDados. a is ConsiderarRevenda, b three periods, c the lists: the
// transaction lists and the excluded cost lines travel together, each a
// plain fragment whose presence changes one clause.
TConsultaGeralPar Combinar(unsigned bandeiras, bool a, bool b, bool c, Filtros filtros) {
  TConsultaGeralPar par = ParametrosBase();
  for (std::size_t k = 0; k < kFlags.size(); ++k) par.*kFlags[k] = (bandeiras >> k & 1) != 0;
  par.ConsiderarRevenda = a ? 1 : 0;
  if (b) {
    par.Periodo = kSegunda;
    par.Periodo2 = kQuarta;
    par.Periodo3 = kSegundaSeguinte;
  }
  if (c) {
    par.Transacoes = u"'P32','P33','V32'";
    par.Transacao_DescLivre = u"'L21','L22'";
    par.Transacao_DescLivreDevolucao = u"'L32'";
  } else {
    par.LinhasExcluidas.clear();
  }
  par.DeducoesVeiculos = DeducoesEquivalentes(par.LinhasExcluidas);
  if (filtros.empresas) par.EmpresaRevenda = kEmpresas;
  if (filtros.departamentos) par.Departamento = kDepartamentos;
  if (filtros.times) par.Times = kTimes;
  return par;
}

std::vector<std::string> ColunasEsperadas(bool industrializacao) {
  std::vector<std::string> colunas = {"ORIGEM", "EMPRESA", "REVENDA", "DTA_ENTRADA_SAIDA", "TIPO"};
  if (industrializacao) colunas.push_back("TIPO_INDUSTRIALIZACAO");
  colunas.insert(colunas.end(), {"NUMERO_NOTAS", "VALOR_VENDA", "VAL_DEDUCAO"});
  return colunas;
}

class Combinacoes : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    postgres_ = AbrirPostgres(motivo_);
    sqlite_ = AbrirSqlite();
  }
  static void TearDownTestSuite() {
    postgres_.reset();
    sqlite_.reset();
  }

  // Runs `sql` on `banco`; a refusal is a failure that names the engine, the
  // parameters and (for the first few) the text.
  bool Rodar(Banco& banco, const TConsultaGeralPar& par, const std::string& sql,
             Resultado& resultado) {
    try {
      resultado = banco.Consultar(sql);
      return true;
    } catch (const ErroBanco& erro) {
      ADD_FAILURE() << banco.Nome() << " refused the query: " << erro.what()
                    << "\nparameters: " << Descrever(par)
                    << (++recusas_ <= 3 ? "\nquery: " + sql : std::string());
      return false;
    }
  }

  // Every flag combination with both values of c, for the given a and b.
  void VerificarTodas(bool considerar_revenda, bool tres_periodos) {
    for (unsigned indice = 0; indice < 2 * kBandeiras; ++indice) {
      const unsigned bandeiras = indice / 2;
      const bool listas = indice % 2 != 0;
      for (const Filtros filtros :
           FiltrosDe(bandeiras, considerar_revenda, tres_periodos, listas)) {
        Verificar(Combinar(bandeiras, considerar_revenda, tres_periodos, listas, filtros));
        // A wrong answer stops the test, as one would in a single loop.
        if (HasFatalFailure()) return;
      }
    }
    if (!postgres_) GTEST_SKIP() << "checked on SQLite only: " << motivo_;
  }

  // One parameter set, in both forms, on every engine that runs them.
  void Verificar(const TConsultaGeralPar& expressao) {
    SCOPED_TRACE(Descrever(expressao));
    const auto colunas = ColunasEsperadas(expressao.Separa_Val_Industrializacao);

    Resultado no_sqlite;
    const std::string sql = Sql(expressao);
    if (!Rodar(*sqlite_, expressao, sql, no_sqlite)) return;
    ASSERT_EQ(no_sqlite.colunas, colunas);
    ASSERT_FALSE(no_sqlite.linhas.empty());
    if (!postgres_) return;

    Resultado no_postgres;
    if (Rodar(*postgres_, expressao, sql, no_postgres)) {
      ASSERT_EQ(no_postgres.colunas, colunas);
      ASSERT_EQ(no_postgres.linhas, no_sqlite.linhas);
    }
    const TConsultaGeralPar db2 = NaFormaDB2(expressao);
    Resultado na_forma_db2;
    if (Rodar(*postgres_, db2, Sql(db2), na_forma_db2)) {
      ASSERT_EQ(na_forma_db2.colunas, colunas);
      ASSERT_EQ(na_forma_db2.linhas, no_sqlite.linhas);
    }
  }

  static inline std::unique_ptr<Banco> postgres_;
  static inline std::unique_ptr<Banco> sqlite_;
  static inline std::string motivo_;
  int recusas_ = 0;
};

TEST_F(Combinacoes, OnePeriodPlainColumns) { VerificarTodas(false, false); }
TEST_F(Combinacoes, OnePeriodOriginColumns) { VerificarTodas(true, false); }
TEST_F(Combinacoes, ThreePeriodsPlainColumns) { VerificarTodas(false, true); }
TEST_F(Combinacoes, ThreePeriodsOriginColumns) { VerificarTodas(true, true); }

// The texts the caller makes invalid: the database refuses them.
TEST_F(Combinacoes, EmptyPeriodIsRefused) {
  for (const unsigned bandeiras : {0u, kBandeiras - 1}) {
    TConsultaGeralPar par =
        Combinar(bandeiras, false, false, true, DoDesenho(bandeiras, false, false, true));
    par.Periodo.clear();
    SCOPED_TRACE(Descrever(par));
    EXPECT_THROW(sqlite_->Consultar(Sql(par)), ErroBanco);
    if (!postgres_) continue;
    EXPECT_THROW(postgres_->Consultar(Sql(par)), ErroBanco);
    EXPECT_THROW(postgres_->Consultar(Sql(NaFormaDB2(par))), ErroBanco);
  }
  if (!postgres_) GTEST_SKIP() << "checked on SQLite only: " << motivo_;
}

// In the expression form the lone word VAL_DEDUCAO names no column; the DB2
// form does not read DeducoesVeiculos at all.
TEST_F(Combinacoes, EmptyDeductionExpressionIsRefusedOutsideDb2) {
  for (const unsigned bandeiras : {0u, kBandeiras - 1}) {
    TConsultaGeralPar par =
        Combinar(bandeiras, false, false, true, DoDesenho(bandeiras, false, false, true));
    par.DeducoesVeiculos.clear();
    SCOPED_TRACE(Descrever(par));
    EXPECT_THROW(sqlite_->Consultar(Sql(par)), ErroBanco);
    if (!postgres_) continue;
    EXPECT_THROW(postgres_->Consultar(Sql(par)), ErroBanco);
    EXPECT_NO_THROW(postgres_->Consultar(Sql(NaFormaDB2(par))));
  }
  if (!postgres_) GTEST_SKIP() << "checked on SQLite only: " << motivo_;
}

}  // namespace
}  // namespace qvconsulta::teste
