#include "qvconsulta/uConsulta.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "support/ConferirProveniencia.h"
#include "support/FormasDeEscrita.h"
#include "support/RegistroCheio.h"
#include "support/Tabelas.h"
#include "support/Texto.h"

namespace qvconsulta {
namespace {

using teste::U8;

// The query cut at its " union " joints.
std::vector<std::string> Ramos(const std::string& sql) {
  std::vector<std::string> ramos;
  std::size_t de = 0;
  for (std::size_t p; (p = sql.find(" union ", de)) != std::string::npos; de = p + 7) {
    ramos.push_back(sql.substr(de, p - de));
  }
  ramos.push_back(sql.substr(de));
  return ramos;
}

// Columns of a branch's select list: the commas at parenthesis depth 0
// between its select and its first from, plus one.
int Colunas(const std::string& ramo) {
  int profundidade = 0, colunas = 1;
  for (std::size_t i = ramo.find("elect ") + 6; i < ramo.size(); ++i) {
    char c = ramo[i];
    if (c == '(') ++profundidade;
    if (c == ')') --profundidade;
    if (profundidade == 0 && c == ',') ++colunas;
    if (profundidade == 0 && ramo.compare(i, 6, " from ") == 0) return colunas;
  }
  return -1;
}

bool Equilibrado(const std::string& s) {
  int profundidade = 0;
  for (char c : s) {
    if (c == '(') ++profundidade;
    if (c == ')' && --profundidade < 0) return false;
  }
  return profundidade == 0;
}

// FNV-1a over the text's bytes: 64 bits on every platform, so that the 4096
// queries below cannot be told apart by accident.
std::uint64_t Impressao(std::string_view s) {
  std::uint64_t h = 14695981039346656037u;
  for (const char c : s) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211u;
  return h;
}

bool Tem(const std::string& s, std::string_view parte) {
  return s.find(parte) != std::string::npos;
}

// What the frame test knows of each branch, by its routine: the text its
// select starts with, the rows it filters by company, branch and department
// (invoice headers FMC, the vehicle register VEI, or the workshop's own
// forms), and whether it has the industrialisation type's own pieces.
enum class Forma { Nota, Veiculo, Interna };
struct Cabeca {
  std::u16string_view rotina;
  std::string_view texto;
  Forma forma;
  bool industrializacao;
};
constexpr Cabeca kCabecas[] = {
    {u"MontarRamoPecas", " select cast('P' as varchar(1)) ORIGEM,", Forma::Nota, true},
    {u"MontarRamoVeiculos", " select cast('V' as varchar(1)) ORIGEM, ", Forma::Nota, false},
    {u"MontarRamoVendaDireta", " select cast('V' as varchar(1)) ORIGEM,         VEI.EMPRESA,",
     Forma::Veiculo, false},
    {u"MontarRamoServicos", " select cast('S' as varchar(1)) ORIGEM, ", Forma::Nota, true},
    {u"MontarRamoVendasInternas", " Select cast('S' as varchar(1)) ORIGEM,", Forma::Interna, true},
    {u"MontarRamoOutrosServicos", " select cast('L' as varchar(1)) ORIGEM, ", Forma::Nota, false},
    {u"MontarRamoRevisaoHonda", " select cast('S' as varchar(1)) ORIGEM, ", Forma::Nota, false},
    {u"MontarRamoDevolucaoOutrosServicos", " select cast('L' as varchar(1)) ORIGEM, ", Forma::Nota,
     false},
};

const Cabeca& CabecaDe(qvconsulta::Ramo r) {
  for (const Cabeca& c : kCabecas) {
    if (c.rotina == NomeRamo(r)) return c;
  }
  ADD_FAILURE() << U8(NomeRamo(r)) << " has no line in kCabecas: add the text its select starts "
                << "with, the rows it filters and whether it has the industrialisation pieces";
  static constexpr Cabeca kNenhuma{};
  return kNenhuma;
}

TEST(ConsultaExecutivaGeral, EveryCombinationKeepsTheFrame) {
  // Every Boolean field of the table on and off, crossed with four other
  // switches: no two combinations compose the same query.
  using R = qvconsulta::Ramo;
  const std::vector<bool TConsultaGeralPar::*> flags = teste::MembrosBooleanos();
  const unsigned combinacoes = 1u << flags.size();
  std::unordered_set<std::uint64_t> distintas;
  for (unsigned bits = 0; bits < combinacoes; ++bits) {
    for (unsigned outros = 0; outros < 16; ++outros) {
      TConsultaGeralPar par{.ConsiderarRevenda = (outros & 1) ? 1 : 0,
                            .EmpresaPadrao = 1,
                            .RevendaPadrao = 2,
                            .EmpresaRevenda = u"1.2,3.4",
                            .BancoDados = (outros & 2) ? u"DB2" : u"",
                            .DeducoesVeiculos = u"sum(0)",
                            .Departamento = u"1.2.5",
                            .Times = (outros & 8) ? u"1.2.7" : u"",
                            .Periodo = u"'a' and 'b'",
                            .Periodo2 = (outros & 4) ? u"'c' and 'd'" : u"",
                            .Periodo3 = (outros & 4) ? u"'e' and 'f'" : u""};
      for (std::size_t k = 0; k < flags.size(); ++k) par.*flags[k] = (bits >> k & 1) != 0;
      const std::string sql = U8(ComporConsulta(par));
      SCOPED_TRACE("flags " + std::to_string(bits) + ", others " + std::to_string(outros));
      distintas.insert(Impressao(sql));

      const std::vector<R> esperados = teste::RamosDaTabela(par);

      const auto ramos = Ramos(sql);
      ASSERT_EQ(ramos.size(), esperados.size());
      EXPECT_TRUE(Equilibrado(sql));
      const int colunas = par.Separa_Val_Industrializacao ? 9 : 8;
      for (std::size_t i = 0; i < ramos.size(); ++i) {
        const std::string& r = ramos[i];
        const R ramo = esperados[i];
        SCOPED_TRACE("branch " + std::to_string(i) + ": " + r.substr(0, 60));
        const Cabeca& cabeca = CabecaDe(ramo);
        EXPECT_EQ(r.rfind(cabeca.texto, 0), 0u);
        EXPECT_EQ(Colunas(r), colunas);
        EXPECT_TRUE(Equilibrado(r));

        const bool fmc = cabeca.forma == Forma::Nota;
        const bool interna = cabeca.forma == Forma::Interna;
        const std::string origem = par.ConsiderarRevenda ? "_ORIGEM" : "";
        // Company/branch: FMC columns in invoice branches, own forms in the internal one.
        EXPECT_EQ(Tem(r, " and ( ((FMC.EMPRESA" + origem + " = 1 and FMC.REVENDA" + origem +
                             " = 2 ) or ( "),
                  fmc);
        EXPECT_EQ(Tem(r, "GER_USUARIO_REVENDA"), interna && par.ConsiderarRevenda);
        EXPECT_EQ(Tem(r, " and ( ((SOS.EMPRESA = 1"), interna && !par.ConsiderarRevenda);
        // Department: every branch, with its own columns.
        EXPECT_EQ(Tem(r, " and ((FMC.EMPRESA" + origem + " = 1 and FMC.REVENDA" + origem +
                             " = 2 and FMC.DEPARTAMENTO = 5))"),
                  fmc);
        EXPECT_EQ(
            Tem(r, " and ((VEI.EMPRESA = 1 and VEI.REVENDA_ORIGEM = 2 and VEI.DEPARTAMENTO = 5))"),
            cabeca.forma == Forma::Veiculo);
        EXPECT_EQ(Tem(r, " and ((ATE.EMPRESA = 1 and ATE.REVENDA = 2 and ATE.DEPARTAMENTO = 5))"),
                  interna);
        // Sales team: a left join everywhere but in the direct sales.
        EXPECT_EQ(Tem(r, "  left join FAT_VENDEDOR FV "), fmc && !par.Times.empty());
        EXPECT_EQ(Tem(r, "  left join fat_vendedor FV "), interna && !par.Times.empty());
        // Periods: three ranges only with both extra periods.
        EXPECT_EQ(Tem(r, "'c' and 'd') "), !par.Periodo2.empty());
        EXPECT_TRUE(Tem(r, "'a' and 'b'"));
        // The industrialisation column's own pieces.
        EXPECT_EQ(Tem(r, "TIPO_INDUSTRIALIZACAO is null"),
                  par.Separa_Val_Industrializacao && cabeca.industrializacao);
      }
      EXPECT_EQ(Tem(ramos[1], "LATERAL"), par.BancoDados == u"DB2");
      EXPECT_EQ(Tem(sql, "FMC1.CONTATO = FMC.CONTATO"), par.Nao_Subtrair_Franquia);
    }
  }
  EXPECT_EQ(distintas.size(), combinacoes * 16u);
}

// Counts the calls and checks what the composition reports as its length.
class DestinoContado final : public DestinoTexto {
 public:
  char16_t* Reservar(std::size_t comprimento) override {
    ++chamadas;
    texto.assign(comprimento, u'#');
    return texto.data();
  }
  int chamadas = 0;
  std::u16string texto;
};

TEST(ConsultaExecutivaGeral, ReservesTheExactLengthOnce) {
  for (std::u16string_view json :
       {std::u16string_view(u""), std::u16string_view(u"{\"ConsiderarRevenda\": 0}"),
        std::u16string_view(u"[")}) {
    DestinoContado destino;
    ConsultaExecutivaGeral(json, destino);
    EXPECT_EQ(destino.chamadas, 1);
    EXPECT_EQ(destino.texto.find(u'#'), std::u16string::npos);
    EXPECT_EQ(destino.texto, ConsultaExecutivaGeral(json));
  }
  TConsultaGeralPar par{.VendasInternas = true,
                        .VendaDireta = true,
                        .EmpresaRevenda = u"\"1\"\".2\", 3.4",
                        .Times = u"1,2,3",
                        .Periodo = u"x"};
  DestinoContado destino;
  ComporConsulta(par, destino);
  EXPECT_EQ(destino.chamadas, 1);
  EXPECT_EQ(destino.texto, ComporConsulta(par));
  EXPECT_EQ(destino.texto.find(u'#'), std::u16string::npos);
}

// Records what the composition asks of a destination that can be cut.
class DestinoAjustavelRegistrado final : public DestinoAjustavel {
 public:
  char16_t* Reservar(std::size_t capacidade) override {
    reservas.push_back(capacidade);
    texto.assign(capacidade, u'#');
    return texto.data();
  }
  void Ajustar(std::size_t comprimento) override {
    ++ajustes;
    ASSERT_LE(comprimento, texto.size());
    texto.resize(comprimento);
  }
  std::vector<std::size_t> reservas;
  int ajustes = 0;
  std::u16string texto;
};

TEST(ComporConsulta, WritesOnceWhereTheTextFitsAndCountsOtherwise) {
  for (const teste::FormaDeEscrita& forma : teste::FormasDeEscrita()) {
    SCOPED_TRACE(forma.nome);
    const std::u16string esperado = ComporConsulta(forma.par);
    DestinoAjustavelRegistrado destino;
    ComporConsulta(forma.par, destino);
    EXPECT_EQ(destino.texto, esperado);
    EXPECT_EQ(destino.ajustes, 1);
    ASSERT_EQ(destino.reservas.size(), static_cast<std::size_t>(forma.reservas));
    // Counted, the text gets exactly its length; written at once, a first
    // room longer than it; a first room too short is given up.
    if (forma.contada) {
      EXPECT_EQ(destino.reservas.back(), esperado.size());
    } else {
      EXPECT_GT(destino.reservas.back(), esperado.size());
    }
    if (forma.reservas == 2) {
      EXPECT_LT(destino.reservas.front(), esperado.size());
    }
    // The same through the JSON mapping.
    DestinoAjustavelRegistrado pelo_json;
    ConsultaExecutivaGeral(ParametrosEmJson(forma.par), pelo_json);
    EXPECT_EQ(pelo_json.texto, esperado);
    EXPECT_EQ(pelo_json.reservas, destino.reservas);
  }
}

struct PecaCase {
  const char* descricao;
  TConsultaGeralPar par;
  std::string_view presente;  // appears in the query (empty: not checked)
  std::string_view ausente;   // does not (empty: not checked)
};

TEST(ConsultaExecutivaGeral, SinglePiecesFollowTheirParameters) {
  const PecaCase casos[] = {
      {"an empty period leaves the between dangling",
       {},
       "   and FMC.DTA_ENTRADA_SAIDA between    and ((TT.TIPO = 'S' ",
       ""},
      {"Periodo2 alone is ignored",
       {.Periodo = u"p", .Periodo2 = u"q"},
       "   and FMC.DTA_ENTRADA_SAIDA between p",
       "q"},
      {"Periodo3 alone is ignored", {.Periodo = u"p", .Periodo3 = u"q"}, "between p", "q"},
      {"three periods close with two parentheses",
       {.Periodo = u"p", .Periodo2 = u"q", .Periodo3 = u"r"},
       "   and ((FMC.DTA_ENTRADA_SAIDA between p)     or (FMC.DTA_ENTRADA_SAIDA between q)     or (FMC.DTA_ENTRADA_SAIDA between r))    and ((TT.TIPO",
       ""},
      {"service branch: two blanks after and",
       {.Periodo = u"p"},
       "'D'))   and  DTA_ENTRADA_SAIDA between p group by",
       ""},
      {"smallest company number in full",
       {.EmpresaPadrao = INT_MIN, .RevendaPadrao = INT_MAX, .VendaDireta = true},
       " where  VEI.EMPRESA = -2147483648 and    VEI.REVENDA_ORIGEM = 2147483647 and ",
       ""},
      {"zero is one digit",
       {.VendaDireta = true},
       " where  VEI.EMPRESA = 0 and    VEI.REVENDA_ORIGEM = 0 and ",
       ""},
      {"DB2 exactly selects the lateral form",
       {.BancoDados = u"DB2", .LinhasExcluidas = u" AND X"},
       "AND VVC.VEICULO = FMV.VEICULO  AND X                  )) AS V ",
       "GROUP BY VVC"},
      {"db2 in lower case is another database",
       {.BancoDados = u"db2", .DeducoesVeiculos = u"D()"},
       "VALOR_VENDA, D() VAL_DEDUCAO  from FAT_MOVIMENTO_CAPA FMC ",
       "LATERAL"},
      {"DB2 with a blank is another database",
       {.BancoDados = u"DB2 "},
       "VALOR_VENDA,  VAL_DEDUCAO ",
       "LATERAL"},
      {"an empty deduction leaves VAL_DEDUCAO alone",
       {},
       "(sum(FMV.VAL_TOTAL) - sum(coalesce(FMV.VAL_DESCONTO,0))) VALOR_VENDA,  VAL_DEDUCAO ",
       ""},
      {"VendasInternas widens the parts subtypes only",
       {.VendasInternas = true},
       "TT.SUBTIPO_TRANSACAO in ('N','I'))",
       "TT.SUBTIPO_TRANSACAO in ('N'))"},
      {"Transacoes replaces the parts return condition",
       {.Transacoes = u"'T1'"},
       "         or         (TT.TIPO_TRANSACAO in ('T1')))",
       "        or        (TT.TIPO = 'E' "},
      {"franchise flag excludes franchise service invoices",
       {.Nao_Subtrair_Franquia = true},
       "   and FMC.STATUS = 'F' and FMC.TIPO_OS <> 'F'   and ((TT.TIPO = 'S'",
       ""},
      {"PCC added back drops the subtraction",
       {.SomarPCC_Servicos = true},
       "sum(coalesce(FMS.VAL_DESCONTO,0)))           ) VALOR_VENDA, ",
       "VAL_CSLL"},
      {"direct sales with the industrialisation column",
       {.Separa_Val_Industrializacao = true, .VendaDireta = true},
       "        cast('S' as VarChar(1)) TIPO,         null TIPO_INDUSTRIALIZACAO,         count (VEICULO)",
       ""},
      {"Honda review alone, without other services",
       {.nf_honda = true},
       "AND CONTATO_NFREVISAO_HONDA = FMC.CONTATO)    > 0  ",
       "    = 0  "},
      {"team join sits right behind FMC",
       {.Times = u"1.2.3"},
       "       FAT_MOVIMENTO_CAPA FMC    left join FAT_VENDEDOR FV     on FV.USUARIO = FMC.USUARIO    and FV.EMPRESA = FMC.EMPRESA    and FV.REVENDA = FMC.REVENDA    and ((FV.EMPRESA = 1 and FV.REVENDA = 2 and FV.TIME_VENDA = 3))      ,FAT_TIPO_TRANSACAO TT ",
       ""},
      {"origin columns with an empty list add nothing", {.ConsiderarRevenda = 2}, "", "_ORIGEM"},
      {"company list over origin columns",
       {.ConsiderarRevenda = -1, .EmpresaRevenda = u"1.2"},
       " and ( ((FMC.EMPRESA_ORIGEM = 1 and FMC.REVENDA_ORIGEM = 2)))",
       " and ( ((FMC.EMPRESA = "},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.descricao);
    const std::string sql = U8(ComporConsulta(c.par));
    if (!c.presente.empty()) {
      EXPECT_TRUE(Tem(sql, c.presente)) << sql;
    }
    if (!c.ausente.empty()) {
      EXPECT_FALSE(Tem(sql, c.ausente)) << sql;
    }
  }
}

TEST(ConsultaExecutivaGeral, FragmentsPassThroughUnchanged) {
  // Unpaired surrogates and NUL in a fragment reach the text as they are.
  const std::u16string estranho(u"\xD800x\0\xDFFF", 4);
  TConsultaGeralPar par{.Periodo = estranho};
  const std::u16string sql = ComporConsulta(par);
  EXPECT_NE(sql.find(u" between " + estranho + u" group by"), std::u16string::npos);
}

struct TrechoEsperado {
  Clausula clausula;
  std::u16string_view campo;
  std::u16string_view texto;
};

TEST(ProvenienciaDoRamo, NamesTheClauseAndTheFieldOfEachSpan) {
  // The direct sales branch, traced although VendaDireta is false.
  const TConsultaGeralPar par{
      .EmpresaPadrao = 5, .RevendaPadrao = -7, .Departamento = u"1.2.3", .Periodo = u"'a' and 'b'"};
  const TrechoEsperado esperados[] = {
      {Clausula::Select, u"",
       u" select cast('V' as varchar(1)) ORIGEM,         VEI.EMPRESA,         VEI.REVENDA_ORIGEM,         VEI.DTA_VENDA DTA_ENTRADA_SAIDA,         cast('S' as VarChar(1)) TIPO,         count (VEICULO) NUMERO_NOTAS,         sum (VEI.VAL_PRESENTE_VENDA) VALOR_VENDA,         CAST (0 AS NUMERIC(17,2)) VAL_DEDUCAO"},
      {Clausula::From, u"", u"  from   VEI_VEICULO VEI"},
      {Clausula::Where, u"", u"  where  VEI.EMPRESA = "},
      {Clausula::Where, u"EmpresaPadrao", u"5"},
      {Clausula::Where, u"", u" and    VEI.REVENDA_ORIGEM = "},
      {Clausula::Where, u"RevendaPadrao", u"-7"},
      {Clausula::Where, u"",
       u" and    VEI.DTA_NOTIFICACAO_CREDITO IS NOT NULL  and    VEI.DTA_VENDA between "},
      {Clausula::Where, u"Periodo", u"'a' and 'b'"},
      {Clausula::Where, u"", u" and "},
      {Clausula::Where, u"Departamento",
       u"((VEI.EMPRESA = 1 and VEI.REVENDA_ORIGEM = 2 and VEI.DEPARTAMENTO = 3))"},
      {Clausula::GroupBy, u"", u" group by VEI.EMPRESA, VEI.REVENDA_ORIGEM, VEI.DTA_VENDA"},
  };
  const std::vector<Proveniencia> ps = ProvenienciaDoRamo(par, Ramo::VendaDireta);
  TConsultaGeralPar incluido = par;
  incluido.VendaDireta = true;
  const std::u16string texto = ComporRamo(incluido, Ramo::VendaDireta);
  ASSERT_EQ(ps.size(), std::size(esperados));
  for (std::size_t i = 0; i < ps.size(); ++i) {
    SCOPED_TRACE(U8(esperados[i].texto));
    EXPECT_EQ(ps[i].ramo, Ramo::VendaDireta);
    EXPECT_EQ(ps[i].clausula, esperados[i].clausula);
    EXPECT_EQ(U8(ps[i].campo), U8(esperados[i].campo));
    EXPECT_EQ(U8(texto.substr(ps[i].inicio, ps[i].fim - ps[i].inicio)), U8(esperados[i].texto));
  }
  EXPECT_EQ(ps.back().fim, texto.size());
}

TEST(ComporComProveniencia, TracesEveryCombinationOfTheSwitches) {
  // Every Boolean field of the table on and off, over a record whose other
  // fields are all given, in both forms of the vehicle branch; and an empty
  // period, which still has its spans where the period goes.
  const std::vector<bool TConsultaGeralPar::*> flags = teste::MembrosBooleanos();
  ASSERT_FALSE(flags.empty());
  for (unsigned combinacao = 0; combinacao < (2u << flags.size()); ++combinacao) {
    TConsultaGeralPar par = teste::kCheio;
    for (std::size_t k = 0; k < flags.size(); ++k) par.*flags[k] = (combinacao >> k & 1) != 0;
    if ((combinacao >> flags.size() & 1) != 0) {
      par.BancoDados = u"";
      par.Periodo = u"";
    }
    SCOPED_TRACE(U8(ParametrosEmJson(par)));
    const ConsultaRastreada c = ComporComProveniencia(par);
    EXPECT_EQ(c.sql, ComporConsulta(par));
    ASSERT_EQ(teste::ConferirProveniencia(par, c), "");
  }
}

}  // namespace
}  // namespace qvconsulta
