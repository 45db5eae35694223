// What the composed query computes on the fixture of data.sql, worked out
// by hand. Each case runs on SQLite (expression form) and on PostgreSQL in
// both deduction forms; all three must give exactly the rows listed.
// A row reads ORIGEM|EMPRESA|REVENDA|day|TIPO|[TIPO_INDUSTRIALIZACAO|]
// NUMERO_NOTAS|VALOR_VENDA|VAL_DEDUCAO, and its comment is its derivation.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bancos.h"
#include "parametros_teste.h"
#include "qvconsulta/interno/Codificacao.h"
#include "qvconsulta/uConsulta.h"

namespace qvconsulta::teste {
namespace {

using Linhas = std::vector<std::string>;

Linhas Unir(std::initializer_list<Linhas> partes) {
  Linhas todas;
  for (const Linhas& parte : partes) todas.insert(todas.end(), parte.begin(), parte.end());
  return todas;
}

// Parts invoices, Monday to Wednesday, no option set.
const Linhas kPecas = {
    // 1001: 150 items + 10 freight + 4 IPI - 5 discount; 18 ICMS + 3 PIS + 12 COFINS + 80 cost + 4
    // IPI
    "P|1|1|2024-03-04|S|1|159.00|117.00",
    // 1003 (P32); 1004 is P33, a return whose COD_FIN_NFE 'G' is not 'D'
    "P|1|1|2024-03-05|E|1|30.00|20.00",
    // 1007; 1005 is cancelled
    "P|1|1|2024-03-06|S|1|60.00|35.00",
    // 2001: 24 ICMS + 120 cost
    "P|1|2|2024-03-04|S|1|200.00|144.00",
    // 3001: 8 ICMS + 40 cost
    "P|2|1|2024-03-05|S|1|80.00|48.00",
};

// Vehicle invoices; the deduction leaves formula line 5 out (base parameters).
const Linhas kVeiculos = {
    // 1201: 50000 - 1000; vehicle 9001: +30000 -2000, line 3 inactive, '=' line 4 counts 0
    "V|1|1|2024-03-04|S|1|49000.00|28000.00",
    // 1203 (V32, COD_FIN_NFE null reads as 'D'): vehicle 9003 +15000
    "V|1|1|2024-03-05|E|1|20000.00|15000.00",
    // 1202, discount null; vehicle 9002 has no cost entries and keeps its invoice
    "V|1|1|2024-03-05|S|1|30000.00|0.00",
    // 1204: vehicle 9004 +25000 -500; 1205 is V51 (subtype I), never here
    "V|1|1|2024-03-06|S|1|40000.00|24500.00",
    // 3201: 45000 - 500; vehicle 9101 +32000
    "V|2|1|2024-03-05|S|1|44500.00|32000.00",
};

// Service invoices, withheld CSLL/PIS/COFINS subtracted.
const Linhas kServicos = {
    // 1101 + 1102: 800 - 20 discount - (3+2+9) - (5+3+15) withheld; (5+1+4) + (25+3+12)
    "S|1|1|2024-03-04|S|2|743.00|50.00",
    // 1104 (S32)
    "S|1|1|2024-03-05|E|1|60.00|3.00",
    // 1103, its null values count 0
    "S|1|1|2024-03-05|S|1|100.00|5.00",
    // 1105; 1106 is cancelled, 1107 lies on the next Monday
    "S|1|1|2024-03-06|S|1|70.00|0.00",
    // 3101: 200 - 10 - (2+1+3)
    "S|2|1|2024-03-05|S|1|184.00|10.00",
};

const Linhas kVendaDireta = {
    // 9011 + 9012: credit notified; 9013 is not, 9014 is of branch 2, 9015 of company 2
    "V|1|1|2024-03-05|S|2|100000.00|0.00",
};

const Linhas kInternas = {
    // 7001 (100 x 2 - 10; its 'C' service-type line and its cancelled line left out) + 7002 (80)
    "S|1|1|2024-03-04|S|2|270.00|0.00",
    // 7004: 50 x 3; 7003 is cancelled (situacao_os 7)
    "S|1|1|2024-03-05|S|1|150.00|0.00",
    // 7005; 7006 has no internal end date
    "S|1|1|2024-03-06|S|1|40.00|0.00",
    // 7101: 120 - 20
    "S|1|2|2024-03-05|S|1|100.00|0.00",
};

// Other services without the Honda review exclusion.
const Linhas kOutrosServicos = {
    // 1301 + 1302: 1400 items + 50 freight + 20 IPI - 100 discount; (30+20+4+18) + 20
    "L|1|1|2024-03-04|S|2|1370.00|92.00",
    // 1303 (L22)
    "L|1|1|2024-03-05|S|1|250.00|10.00",
    // 1305
    "L|1|1|2024-03-06|S|1|300.00|15.00",
    // 3301: contact 911, but no order of company 2 names it
    "L|2|1|2024-03-05|S|1|500.00|25.00",
};

// Other services when nf_honda moves 1302 to the review branch.
const Linhas kOutrosServicosSemRevisao = {
    // 1301 alone: 1000 + 50 freight - 100 discount; 30+20+4+18
    "L|1|1|2024-03-04|S|1|950.00|72.00",
    "L|1|1|2024-03-05|S|1|250.00|10.00",
    "L|1|1|2024-03-06|S|1|300.00|15.00",
    "L|2|1|2024-03-05|S|1|500.00|25.00",
};

const Linhas kRevisaoHonda = {
    // 1302, whose contact 911 order 7004 names: items less discount, its IPI not added
    "S|1|1|2024-03-04|S|1|400.00|20.00",
};

const Linhas kDevolucoes = {
    // 1304: 120 - 20
    "L|1|1|2024-03-05|E|1|100.00|5.00",
};

// Every branch: VendaDireta, VendasInternas, OutrosServicos, nf_honda and
// OutrosServicosDevolucao set.
const Linhas kTodos = Unir({
    {
        // 1001 + 1002 (P51, subtype I): 159 + 40; 117 + 25
        "P|1|1|2024-03-04|S|2|199.00|142.00",
        "P|1|1|2024-03-05|E|1|30.00|20.00",
        "P|1|1|2024-03-06|S|1|60.00|35.00",
        "P|1|2|2024-03-04|S|1|200.00|144.00",
        "P|2|1|2024-03-05|S|1|80.00|48.00",
    },
    kVeiculos,
    kVendaDireta,
    kServicos,
    kInternas,
    kOutrosServicosSemRevisao,
    kRevisaoHonda,
    kDevolucoes,
});

void TodosOsRamos(TConsultaGeralPar& par) {
  par.VendaDireta = true;
  par.VendasInternas = true;
  par.OutrosServicos = true;
  par.nf_honda = true;
  par.OutrosServicosDevolucao = true;
}

struct Caso {
  const char* nome;
  void (*ajustar)(TConsultaGeralPar& par);  // what differs from ParametrosBase()
  std::string_view origens;                 // ORIGEM letters compared; empty: all
  Linhas esperado;
};

class Semantica : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    postgres_ = AbrirPostgres(motivo_);
    sqlite_ = AbrirSqlite();
  }
  static void TearDownTestSuite() {
    postgres_.reset();
    sqlite_.reset();
  }

  struct Execucao {
    Banco* banco;
    bool db2;
  };

  std::vector<Execucao> Execucoes(bool somente_db2 = false) const {
    std::vector<Execucao> execucoes;
    if (!somente_db2) execucoes.push_back({sqlite_.get(), false});
    if (postgres_) {
      if (!somente_db2) execucoes.push_back({postgres_.get(), false});
      execucoes.push_back({postgres_.get(), true});
    }
    return execucoes;
  }

  static Linhas Filtrar(const Linhas& linhas, std::string_view origens) {
    if (origens.empty()) return linhas;
    Linhas mantidas;
    for (const std::string& linha : linhas) {
      if (origens.find(linha.front()) != std::string_view::npos) mantidas.push_back(linha);
    }
    return mantidas;
  }

  void Esperar(const TConsultaGeralPar& base, std::string_view origens, Linhas esperado,
               bool somente_db2 = false) {
    std::sort(esperado.begin(), esperado.end());
    for (const Execucao& execucao : Execucoes(somente_db2)) {
      const TConsultaGeralPar par = execucao.db2 ? NaFormaDB2(base) : base;
      SCOPED_TRACE(std::string(execucao.banco->Nome()) +
                   (execucao.db2 ? ", DB2 form" : ", expression form"));
      try {
        EXPECT_EQ(Filtrar(execucao.banco->Consultar(Sql(par)).linhas, origens), esperado);
      } catch (const ErroBanco& erro) {
        ADD_FAILURE() << "refused: " << erro.what();
      }
    }
  }

  void Verificar(const std::vector<Caso>& casos, bool somente_db2 = false) {
    for (const Caso& caso : casos) {
      TConsultaGeralPar par = ParametrosBase();
      caso.ajustar(par);
      SCOPED_TRACE(std::string(caso.nome) + ": " + Descrever(par));
      Esperar(par, caso.origens, caso.esperado, somente_db2);
    }
    PularSemPostgres();
  }

  // Marks the test skipped, after the SQLite checks, when there is no
  // PostgreSQL to run the rest on.
  void PularSemPostgres() const {
    if (!postgres_) GTEST_SKIP() << "checked on SQLite only: " << motivo_;
  }

  static inline std::unique_ptr<Banco> postgres_;
  static inline std::unique_ptr<Banco> sqlite_;
  static inline std::string motivo_;
};

TEST_F(Semantica, TotalsPerCompanyBranchAndDay) {
  Verificar({
      {"the three branches always present", [](TConsultaGeralPar&) {}, "",
       Unir({kPecas, kVeiculos, kServicos})},
      {"three periods: Monday, Wednesday, next Monday",
       [](TConsultaGeralPar& par) {
         par.Periodo = kSegunda;
         par.Periodo2 = kQuarta;
         par.Periodo3 = kSegundaSeguinte;
       },
       "",
       {
           "P|1|1|2024-03-04|S|1|159.00|117.00",
           "P|1|1|2024-03-06|S|1|60.00|35.00",
           // 1006: 77, no cost recorded
           "P|1|1|2024-03-11|S|1|77.00|0.00",
           "P|1|2|2024-03-04|S|1|200.00|144.00",
           "V|1|1|2024-03-04|S|1|49000.00|28000.00",
           "V|1|1|2024-03-06|S|1|40000.00|24500.00",
           "S|1|1|2024-03-04|S|2|743.00|50.00",
           "S|1|1|2024-03-06|S|1|70.00|0.00",
           // 1107, a franchise order, counts as any invoice while Nao_Subtrair_Franquia is off
           "S|1|1|2024-03-11|S|1|150.00|7.00",
       }},
      {"Periodo2 without Periodo3 is ignored",
       [](TConsultaGeralPar& par) { par.Periodo2 = kSegundaSeguinte; }, "",
       Unir({kPecas, kVeiculos, kServicos})},
      {"Periodo3 without Periodo2 is ignored",
       [](TConsultaGeralPar& par) { par.Periodo3 = kSegundaSeguinte; }, "",
       Unir({kPecas, kVeiculos, kServicos})},
      {"every branch", TodosOsRamos, "", kTodos},
  });
}

TEST_F(Semantica, TransactionListReplacesTheDefaultReturns) {
  Verificar({
      {"P33 listed: returns are no longer chosen by type and subtype",
       [](TConsultaGeralPar& par) { par.Transacoes = u"'P33'"; }, "",
       Unir({{
                 "P|1|1|2024-03-04|S|1|159.00|117.00",
                 // 1004 (listed); 1003 is P32, not listed
                 "P|1|1|2024-03-05|E|1|15.00|10.00",
                 "P|1|1|2024-03-06|S|1|60.00|35.00",
                 "P|1|2|2024-03-04|S|1|200.00|144.00",
                 "P|2|1|2024-03-05|S|1|80.00|48.00",
                 // 1203 is V32, not listed: no vehicle return row
                 "V|1|1|2024-03-04|S|1|49000.00|28000.00",
                 "V|1|1|2024-03-05|S|1|30000.00|0.00",
                 "V|1|1|2024-03-06|S|1|40000.00|24500.00",
                 "V|2|1|2024-03-05|S|1|44500.00|32000.00",
             },
             kServicos})},
      {"P32, P33 and V32 listed",
       [](TConsultaGeralPar& par) { par.Transacoes = u"'P32','P33','V32'"; }, "",
       Unir({{
                 "P|1|1|2024-03-04|S|1|159.00|117.00",
                 // 1003 + 1004: 30 + 15; 20 + 10
                 "P|1|1|2024-03-05|E|2|45.00|30.00",
                 "P|1|1|2024-03-06|S|1|60.00|35.00",
                 "P|1|2|2024-03-04|S|1|200.00|144.00",
                 "P|2|1|2024-03-05|S|1|80.00|48.00",
             },
             kVeiculos,
             kServicos})},
  });
}

TEST_F(Semantica, InternalSalesWidenTheSubtypesOfPartsOnly) {
  Verificar({
      {"VendasInternas", [](TConsultaGeralPar& par) { par.VendasInternas = true; }, "",
       Unir({{
                 // 1001 + 1002 (P51, subtype I): 159 + 40; 117 + 25
                 "P|1|1|2024-03-04|S|2|199.00|142.00",
                 "P|1|1|2024-03-05|E|1|30.00|20.00",
                 "P|1|1|2024-03-06|S|1|60.00|35.00",
                 "P|1|2|2024-03-04|S|1|200.00|144.00",
                 "P|2|1|2024-03-05|S|1|80.00|48.00",
             },
             // vehicle branch unchanged: 1205 (V51) still left out
             kVeiculos,
             kServicos,
             kInternas})},
  });
}

TEST_F(Semantica, FranchiseAndWithheldTaxOptions) {
  const Linhas franquia_sem_pcc = {
      // 1001 + 20 franchise discount; + 17: franchise invoices of contact 501 of any date
      // (1101: 5+1+4, 1107: 7; 1106 is cancelled)
      "P|1|1|2024-03-04|S|1|179.00|134.00",
      "P|1|1|2024-03-05|E|1|30.00|20.00",
      "P|1|1|2024-03-06|S|1|60.00|35.00",
      "P|1|2|2024-03-04|S|1|200.00|144.00",
      "P|2|1|2024-03-05|S|1|80.00|48.00",
      // 1102 alone (1101 is a franchise order): 500 - 20 + 50 - 23; 40 + 17
      "S|1|1|2024-03-04|S|1|507.00|57.00",
      // contact 504 has no franchise invoice; 1103 (TIPO_OS null) drops out
      "S|1|1|2024-03-05|E|1|60.00|3.00",
      "S|1|1|2024-03-06|S|1|70.00|0.00",
      "S|2|1|2024-03-05|S|1|184.00|10.00",
  };
  Verificar({
      {"Nao_Subtrair_Franquia", [](TConsultaGeralPar& par) { par.Nao_Subtrair_Franquia = true; },
       "PS", franquia_sem_pcc},
      {"SomarPCC_Servicos", [](TConsultaGeralPar& par) { par.SomarPCC_Servicos = true; }, "PS",
       Unir({kPecas,
             {
                 // 800 - 20, nothing withheld subtracted
                 "S|1|1|2024-03-04|S|2|780.00|50.00",
                 "S|1|1|2024-03-05|E|1|60.00|3.00",
                 "S|1|1|2024-03-05|S|1|100.00|5.00",
                 "S|1|1|2024-03-06|S|1|70.00|0.00",
                 // 200 - 10
                 "S|2|1|2024-03-05|S|1|190.00|10.00",
             }})},
      {"both",
       [](TConsultaGeralPar& par) {
         par.Nao_Subtrair_Franquia = true;
         par.SomarPCC_Servicos = true;
       },
       "PS",
       {
           "P|1|1|2024-03-04|S|1|179.00|134.00",
           "P|1|1|2024-03-05|E|1|30.00|20.00",
           "P|1|1|2024-03-06|S|1|60.00|35.00",
           "P|1|2|2024-03-04|S|1|200.00|144.00",
           "P|2|1|2024-03-05|S|1|80.00|48.00",
           // 500 - 20 + 50; 40 + 17
           "S|1|1|2024-03-04|S|1|530.00|57.00",
           "S|1|1|2024-03-05|E|1|60.00|3.00",
           "S|1|1|2024-03-06|S|1|70.00|0.00",
           "S|2|1|2024-03-05|S|1|190.00|10.00",
       }},
  });
}

TEST_F(Semantica, Db2DeductionSumsActiveCostLinesBySign) {
  Verificar(
      {
          {"no line excluded",
           [](TConsultaGeralPar& par) { par.LinhasExcluidas.clear(); },
           "V",
           {
               // 9001: +30000 -2000 +1500 (line 5 counts now); inactive line 3, '=' line 4: 0
               "V|1|1|2024-03-04|S|1|49000.00|29500.00",
               "V|1|1|2024-03-05|E|1|20000.00|15000.00",
               "V|1|1|2024-03-05|S|1|30000.00|0.00",
               "V|1|1|2024-03-06|S|1|40000.00|24500.00",
               "V|2|1|2024-03-05|S|1|44500.00|32000.00",
           }},
          {"the '-' line excluded too",
           [](TConsultaGeralPar& par) {
             par.LinhasExcluidas = u" AND VFL.LINHA_FORMULA not in (2, 5)";
           },
           "V",
           {
               // 9001: +30000
               "V|1|1|2024-03-04|S|1|49000.00|30000.00",
               "V|1|1|2024-03-05|E|1|20000.00|15000.00",
               "V|1|1|2024-03-05|S|1|30000.00|0.00",
               // 9004: +25000
               "V|1|1|2024-03-06|S|1|40000.00|25000.00",
               "V|2|1|2024-03-05|S|1|44500.00|32000.00",
           }},
          {"DeducoesVeiculos is not read",
           [](TConsultaGeralPar& par) { par.DeducoesVeiculos.clear(); }, "V", kVeiculos},
      },
      true);
}

TEST_F(Semantica, OriginColumnsUnderConsiderarRevenda) {
  const Linhas da_revenda_1_1 = {
      "P|1|1|2024-03-04|S|1|159.00|117.00",     "P|1|1|2024-03-05|E|1|30.00|20.00",
      "P|1|1|2024-03-06|S|1|60.00|35.00",       "V|1|1|2024-03-04|S|1|49000.00|28000.00",
      "V|1|1|2024-03-05|E|1|20000.00|15000.00", "V|1|1|2024-03-05|S|1|30000.00|0.00",
      "V|1|1|2024-03-06|S|1|40000.00|24500.00", "S|1|1|2024-03-04|S|2|743.00|50.00",
      "S|1|1|2024-03-05|E|1|60.00|3.00",        "S|1|1|2024-03-05|S|1|100.00|5.00",
      "S|1|1|2024-03-06|S|1|70.00|0.00",
  };
  Verificar({
      {"1.1, own columns", [](TConsultaGeralPar& par) { par.EmpresaRevenda = u"1.1"; }, "",
       da_revenda_1_1},
      {"1.1, origin columns",
       [](TConsultaGeralPar& par) {
         par.EmpresaRevenda = u"1.1";
         par.ConsiderarRevenda = 1;
       },
       "",
       Unir({da_revenda_1_1,
             {
                 // 2001, issued at 1.2 for the origin 1.1
                 "P|1|2|2024-03-04|S|1|200.00|144.00",
             }})},
      {"1.2, own columns",
       [](TConsultaGeralPar& par) { par.EmpresaRevenda = u"1.2"; },
       "",
       {"P|1|2|2024-03-04|S|1|200.00|144.00"}},
      // no invoice has the origin 1.2
      {"1.2, origin columns",
       [](TConsultaGeralPar& par) {
         par.EmpresaRevenda = u"1.2";
         par.ConsiderarRevenda = 1;
       },
       "",
       {}},
      {"1.2, ConsiderarRevenda -1 reads as set",
       [](TConsultaGeralPar& par) {
         par.EmpresaRevenda = u"1.2";
         par.ConsiderarRevenda = -1;
       },
       "",
       {}},
      {"origin columns without a list filter nothing",
       [](TConsultaGeralPar& par) { par.ConsiderarRevenda = 1; }, "",
       Unir({kPecas, kVeiculos, kServicos})},
  });
}

TEST_F(Semantica, InternalBranchFiltersByTheUsersDefaultBranch) {
  const Linhas servicos_1_1 = {
      "S|1|1|2024-03-04|S|2|743.00|50.00",
      "S|1|1|2024-03-05|E|1|60.00|3.00",
      "S|1|1|2024-03-05|S|1|100.00|5.00",
      "S|1|1|2024-03-06|S|1|70.00|0.00",
  };
  Verificar({
      {"1.1, the order's branch",
       [](TConsultaGeralPar& par) {
         par.VendasInternas = true;
         par.EmpresaRevenda = u"1.1";
       },
       "S",
       Unir({servicos_1_1,
             {
                 "S|1|1|2024-03-04|S|2|270.00|0.00",
                 "S|1|1|2024-03-05|S|1|150.00|0.00",
                 "S|1|1|2024-03-06|S|1|40.00|0.00",
             }})},
      {"1.1, the default branch of the attendance's user",
       [](TConsultaGeralPar& par) {
         par.VendasInternas = true;
         par.EmpresaRevenda = u"1.1";
         par.ConsiderarRevenda = 1;
       },
       // 7101 at 1.2 stays: its user 12 has 1.1 as the default branch
       "S", Unir({servicos_1_1, kInternas})},
      {"1.2, the order's branch",
       [](TConsultaGeralPar& par) {
         par.VendasInternas = true;
         par.EmpresaRevenda = u"1.2";
       },
       "S",
       {"S|1|2|2024-03-05|S|1|100.00|0.00"}},
      // user 12's row for 1.2 is not the default (PADRAO 'N')
      {"1.2, the default branch of the attendance's user",
       [](TConsultaGeralPar& par) {
         par.VendasInternas = true;
         par.EmpresaRevenda = u"1.2";
         par.ConsiderarRevenda = 1;
       },
       "S",
       {}},
  });
}

TEST_F(Semantica, EachFreeDescriptionInvoiceLandsInOneBranch) {
  Verificar({
      {"OutrosServicos alone", [](TConsultaGeralPar& par) { par.OutrosServicos = true; }, "LS",
       Unir({kOutrosServicos, kServicos})},
      {"nf_honda alone", [](TConsultaGeralPar& par) { par.nf_honda = true; }, "LS",
       Unir({kServicos, kRevisaoHonda})},
      // 1302 leaves the other services (2 invoices on Monday become 1) for the review branch
      {"both",
       [](TConsultaGeralPar& par) {
         par.OutrosServicos = true;
         par.nf_honda = true;
       },
       "LS", Unir({kOutrosServicosSemRevisao, kServicos, kRevisaoHonda})},
      {"both, L21 listed",
       [](TConsultaGeralPar& par) {
         par.OutrosServicos = true;
         par.nf_honda = true;
         par.Transacao_DescLivre = u"'L21'";
       },
       "LS",
       Unir({{
                 // 1303 (L22) not listed
                 "L|1|1|2024-03-04|S|1|950.00|72.00",
                 "L|1|1|2024-03-06|S|1|300.00|15.00",
                 "L|2|1|2024-03-05|S|1|500.00|25.00",
             },
             kServicos,
             kRevisaoHonda})},
      {"both, L22 listed",
       [](TConsultaGeralPar& par) {
         par.OutrosServicos = true;
         par.nf_honda = true;
         par.Transacao_DescLivre = u"'L22'";
       },
       // 1302 is L21: no review row
       "LS", Unir({{"L|1|1|2024-03-05|S|1|250.00|10.00"}, kServicos})},
  });
}

TEST_F(Semantica, ReturnsOfOtherServices) {
  Verificar({
      {"OutrosServicosDevolucao",
       [](TConsultaGeralPar& par) { par.OutrosServicosDevolucao = true; }, "L", kDevolucoes},
      {"L32 listed",
       [](TConsultaGeralPar& par) {
         par.OutrosServicosDevolucao = true;
         par.Transacao_DescLivreDevolucao = u"'L32'";
       },
       "L", kDevolucoes},
      {"L21 listed",
       [](TConsultaGeralPar& par) {
         par.OutrosServicosDevolucao = true;
         par.Transacao_DescLivreDevolucao = u"'L21'";
       },
       "L",
       {}},
      {"the sales list does not apply",
       [](TConsultaGeralPar& par) {
         par.OutrosServicosDevolucao = true;
         par.Transacao_DescLivre = u"'L21'";
       },
       "L", kDevolucoes},
  });
}

TEST_F(Semantica, IndustrialisationColumn) {
  Verificar({
      {"Separa_Val_Industrializacao",
       [](TConsultaGeralPar& par) { par.Separa_Val_Industrializacao = true; },
       "",
       {
           // largest type of items 101 (none) and 102 ('B')
           "P|1|1|2024-03-04|S|B|1|159.00|117.00",
           "P|1|1|2024-03-05|E|NULL|1|30.00|20.00",
           // 1007 has a header type 'A': left out
           "P|1|2|2024-03-04|S|NULL|1|200.00|144.00",
           "P|2|1|2024-03-05|S|NULL|1|80.00|48.00",
           "V|1|1|2024-03-04|S|NULL|1|49000.00|28000.00",
           "V|1|1|2024-03-05|E|NULL|1|20000.00|15000.00",
           "V|1|1|2024-03-05|S|NULL|1|30000.00|0.00",
           // the header type of 1204
           "V|1|1|2024-03-06|S|B|1|40000.00|24500.00",
           "V|2|1|2024-03-05|S|NULL|1|44500.00|32000.00",
           "S|1|1|2024-03-04|S|NULL|2|743.00|50.00",
           "S|1|1|2024-03-05|E|NULL|1|60.00|3.00",
           "S|1|1|2024-03-05|S|NULL|1|100.00|5.00",
           // 1105 has a header type 'A': left out
           "S|2|1|2024-03-05|S|NULL|1|184.00|10.00",
       }},
      {"with every branch, direct sales included",
       [](TConsultaGeralPar& par) {
         TodosOsRamos(par);
         par.Separa_Val_Industrializacao = true;
       },
       "",
       {
           // 1001 + 1002 (item 101, no type)
           "P|1|1|2024-03-04|S|B|2|199.00|142.00",
           "P|1|1|2024-03-05|E|NULL|1|30.00|20.00",
           "P|1|2|2024-03-04|S|NULL|1|200.00|144.00",
           "P|2|1|2024-03-05|S|NULL|1|80.00|48.00",
           "V|1|1|2024-03-04|S|NULL|1|49000.00|28000.00",
           "V|1|1|2024-03-05|E|NULL|1|20000.00|15000.00",
           "V|1|1|2024-03-05|S|NULL|1|30000.00|0.00",
           "V|1|1|2024-03-06|S|B|1|40000.00|24500.00",
           "V|2|1|2024-03-05|S|NULL|1|44500.00|32000.00",
           // direct sales carry no type
           "V|1|1|2024-03-05|S|NULL|2|100000.00|0.00",
           "S|1|1|2024-03-04|S|NULL|2|743.00|50.00",
           "S|1|1|2024-03-05|E|NULL|1|60.00|3.00",
           "S|1|1|2024-03-05|S|NULL|1|100.00|5.00",
           "S|2|1|2024-03-05|S|NULL|1|184.00|10.00",
           // 7001 alone: 7002's category IND has type 'A'
           "S|1|1|2024-03-04|S|NULL|1|190.00|0.00",
           "S|1|1|2024-03-05|S|NULL|1|150.00|0.00",
           // 7005's category XXX is not registered: left out
           "S|1|2|2024-03-05|S|NULL|1|100.00|0.00",
           "S|1|1|2024-03-04|S|NULL|1|400.00|20.00",
           "L|1|1|2024-03-04|S|NULL|1|950.00|72.00",
           "L|1|1|2024-03-05|S|NULL|1|250.00|10.00",
           // 1305: free-description branches group by the header type, keep it
           "L|1|1|2024-03-06|S|B|1|300.00|15.00",
           "L|2|1|2024-03-05|S|NULL|1|500.00|25.00",
           "L|1|1|2024-03-05|E|NULL|1|100.00|5.00",
       }},
  });
}

TEST_F(Semantica, SalesTeamConditionFiltersNothing) {
  Verificar({
      {"a team of branch 1.1",
       [](TConsultaGeralPar& par) {
         TodosOsRamos(par);
         par.Times = u"1.1.1";
       },
       "", kTodos},
      {"teams nobody is in",
       [](TConsultaGeralPar& par) {
         TodosOsRamos(par);
         par.Times = u"1.1.9,2.1.7";
       },
       "", kTodos},
      {"a list of no keys",
       [](TConsultaGeralPar& par) {
         TodosOsRamos(par);
         par.Times = u" ";
       },
       "", kTodos},
  });
}

TEST_F(Semantica, DepartmentFilter) {
  Verificar({
      {"vehicles of 1.1",
       [](TConsultaGeralPar& par) {
         TodosOsRamos(par);
         par.Departamento = u"1.1.2";
       },
       "",
       {
           "V|1|1|2024-03-04|S|1|49000.00|28000.00",
           "V|1|1|2024-03-05|E|1|20000.00|15000.00",
           "V|1|1|2024-03-05|S|1|30000.00|0.00",
           "V|1|1|2024-03-06|S|1|40000.00|24500.00",
           // the registered vehicles' department
           "V|1|1|2024-03-05|S|2|100000.00|0.00",
       }},
      {"body shop of 1.1",
       [](TConsultaGeralPar& par) {
         TodosOsRamos(par);
         par.Departamento = u"1.1.5";
       },
       // 7005: the department of its attendance 804
       "",
       {"S|1|1|2024-03-06|S|1|40.00|0.00"}},
      {"parts of 1.1 by origin",
       [](TConsultaGeralPar& par) {
         TodosOsRamos(par);
         par.Departamento = u"1.1.1";
         par.ConsiderarRevenda = 1;
       },
       "",
       {
           "P|1|1|2024-03-04|S|2|199.00|142.00",
           "P|1|1|2024-03-05|E|1|30.00|20.00",
           "P|1|1|2024-03-06|S|1|60.00|35.00",
           // 2001: origin 1.1
           "P|1|2|2024-03-04|S|1|200.00|144.00",
       }},
  });
}

TEST_F(Semantica, KeyListOfNoKeysSelectsNothing) {
  Verificar({
      {"EmpresaRevenda of blanks",
       [](TConsultaGeralPar& par) {
         TodosOsRamos(par);
         par.EmpresaRevenda = u" \t";
       },
       // direct sales have no company filter
       "", kVendaDireta},
      {"Departamento of blanks",
       [](TConsultaGeralPar& par) {
         TodosOsRamos(par);
         par.Departamento = u" ";
       },
       "",
       {}},
  });
}

// A review invoice of company 2 whose row equals the service invoice row of
// 3101 in every column: plain union shows the two as one row.
TEST_F(Semantica, UnionMergesRowsEqualInEveryColumn) {
  std::vector<Banco*> bancos = {sqlite_.get()};
  if (postgres_) bancos.push_back(postgres_.get());
  for (Banco* banco : bancos) banco->Executar("begin;" + std::string(kRevisaoIgualAoServico));
  struct Desfazer {
    std::vector<Banco*>& bancos;
    ~Desfazer() {
      for (Banco* banco : bancos) banco->Executar("rollback");
    }
  } desfazer{bancos};

  TConsultaGeralPar par = ParametrosBase();
  par.nf_honda = true;
  // 3302's review row S|2|1|2024-03-05|S|1|184.00|10.00 merges into 3101's
  Esperar(par, "S", Unir({kServicos, kRevisaoHonda}));
  par.nf_honda = false;
  par.OutrosServicos = true;
  // without the review branch 3302 is there: 3301 + 3302, 500 + 184; 25 + 10
  Esperar(par, "L",
          {
              "L|1|1|2024-03-04|S|2|1370.00|92.00",
              "L|1|1|2024-03-05|S|1|250.00|10.00",
              "L|1|1|2024-03-06|S|1|300.00|15.00",
              "L|2|1|2024-03-05|S|2|684.00|35.00",
          });
  PularSemPostgres();
}

// What the query's bare names and scalar subqueries demand of the host's
// schema: each change below, made inside a transaction that is rolled back,
// breaks one of them.
struct Alteracao {
  const char* nome;
  const char* script;
  void (*ajustar)(TConsultaGeralPar& par);
  const char* recusa;  // part of the database's message when it refuses; else it gives:
  std::string_view origens;
  Linhas esperado;
  bool somente_postgres;
};

TEST_F(Semantica, WhatTheQueryDemandsOfTheSchema) {
  const std::vector<Alteracao> alteracoes = {
      {"DTA_ENTRADA_SAIDA also in the item lines",
       "alter table FAT_MOVIMENTO_ITEM add column DTA_ENTRADA_SAIDA date",
       [](TConsultaGeralPar&) {},
       "ambiguous",
       "",
       {},
       false},
      {"DTA_ENTRADA_SAIDA also in the service lines",
       "alter table FAT_MOVIMENTO_SERVICO add column DTA_ENTRADA_SAIDA date",
       [](TConsultaGeralPar&) {},
       "ambiguous",
       "",
       {},
       false},
      {"TIPO also in the invoice header",
       "alter table FAT_MOVIMENTO_CAPA add column TIPO varchar(1)",
       [](TConsultaGeralPar&) {},
       "ambiguous",
       "",
       {},
       false},
      {"DTA_FIM_INTERNO also in the attendance",
       "alter table OFI_ATENDIMENTO add column DTA_FIM_INTERNO date",
       [](TConsultaGeralPar& par) { par.VendasInternas = true; },
       "ambiguous",
       "",
       {},
       false},
      {"a column ORIGEM in the invoice header splits the groups",
       "alter table FAT_MOVIMENTO_CAPA add column ORIGEM varchar(1);"
       "update FAT_MOVIMENTO_CAPA set ORIGEM = 'X' where NUMERO_NOTA_FISCAL = 1102",
       [](TConsultaGeralPar&) {},
       nullptr,
       "S",
       {
           // 1101 alone: 300 - 14; 10
           "S|1|1|2024-03-04|S|1|286.00|10.00",
           // 1102 alone: 480 - 23; 40
           "S|1|1|2024-03-04|S|1|457.00|40.00",
           "S|1|1|2024-03-05|E|1|60.00|3.00",
           "S|1|1|2024-03-05|S|1|100.00|5.00",
           "S|1|1|2024-03-06|S|1|70.00|0.00",
           "S|2|1|2024-03-05|S|1|184.00|10.00",
       },
       false},
      {"no TIPO_INDUSTRIALIZACAO in the stock items: the header's is read instead",
       "alter table PEC_ITEM_ESTOQUE drop column TIPO_INDUSTRIALIZACAO",
       [](TConsultaGeralPar& par) { par.Separa_Val_Industrializacao = true; },
       nullptr,
       "P",
       {
           // 1001's header has no type, so item 102's 'B' is lost
           "P|1|1|2024-03-04|S|NULL|1|159.00|117.00",
           "P|1|1|2024-03-05|E|NULL|1|30.00|20.00",
           "P|1|2|2024-03-04|S|NULL|1|200.00|144.00",
           "P|2|1|2024-03-05|S|NULL|1|80.00|48.00",
       },
       false},
      // SQLite takes the first row of such a subquery without complaint.
      {"two stock rows for one item",
       "alter table PEC_ITEM_ESTOQUE drop constraint pec_item_estoque_pkey cascade;"
       "insert into PEC_ITEM_ESTOQUE values (1, 102, 'Pastilha de freio', 'C')",
       [](TConsultaGeralPar& par) { par.Separa_Val_Industrializacao = true; },
       "more than one row",
       "",
       {},
       true},
  };
  for (const Alteracao& alteracao : alteracoes) {
    TConsultaGeralPar par = ParametrosBase();
    alteracao.ajustar(par);
    SCOPED_TRACE(alteracao.nome);
    for (const Execucao& execucao : Execucoes()) {
      if (alteracao.somente_postgres && execucao.banco != postgres_.get()) continue;
      SCOPED_TRACE(std::string(execucao.banco->Nome()) + (execucao.db2 ? ", DB2 form" : ""));
      execucao.banco->Executar(std::string("begin;") + alteracao.script);
      const std::string sql = Sql(execucao.db2 ? NaFormaDB2(par) : par);
      Linhas esperado = alteracao.esperado;
      std::sort(esperado.begin(), esperado.end());
      try {
        const Linhas linhas = Filtrar(execucao.banco->Consultar(sql).linhas, alteracao.origens);
        if (alteracao.recusa != nullptr) {
          ADD_FAILURE() << "ran, expected a refusal saying " << alteracao.recusa;
        } else {
          EXPECT_EQ(linhas, esperado);
        }
      } catch (const ErroBanco& erro) {
        if (alteracao.recusa == nullptr) {
          ADD_FAILURE() << "refused: " << erro.what();
        } else {
          EXPECT_NE(std::string(erro.what()).find(alteracao.recusa), std::string::npos)
              << erro.what();
        }
      }
      execucao.banco->Executar("rollback");
    }
  }
  PularSemPostgres();
}

// The host's way in: a JSON text with all 23 members, eleven of them the
// numbers and booleans that the mapping needs before it reaches the strings.
TEST_F(Semantica, JsonParameterTextGivesTheSameRows) {
  TConsultaGeralPar par = ParametrosBase();
  TodosOsRamos(par);
  Linhas esperado = kTodos;
  std::sort(esperado.begin(), esperado.end());
  for (const Execucao& execucao : Execucoes()) {
    const std::u16string json = ParametrosEmJson(execucao.db2 ? NaFormaDB2(par) : par);
    SCOPED_TRACE(std::string(execucao.banco->Nome()) + ": " + detalhe::ParaUtf8(json));
    ASSERT_EQ(TConsultaGeralPar::FromJson(json), execucao.db2 ? NaFormaDB2(par) : par);
    EXPECT_EQ(execucao.banco->Consultar(detalhe::ParaUtf8(ConsultaExecutivaGeral(json))).linhas,
              esperado);
  }
  PularSemPostgres();
}

}  // namespace
}  // namespace qvconsulta::teste
