// The executive general query: the clause patterns, the eight branches and
// the frame that joins them with " union ".
#include "qvconsulta/uConsulta.h"

#include <iterator>
#include <optional>
#include <stdexcept>
#include <tuple>
#include <type_traits>
#include <utility>

#include "Concatenacao.h"
#include "Rastreio.h"
#include "Texto.h"
#include "ZebUtils_interno.h"
#include "qvconsulta/interno/ComposicaoConcatenada.h"
#include "qvconsulta/interno/MapeamentoJson.h"

namespace qvconsulta {
namespace detalhe {
namespace {

using namespace std::string_view_literals;
using P = ParametrosConsulta;
using Colunas = const PecasFiltro&;

// The vehicle branch's DB2 form: the comparison is exact and case-sensitive.
bool FormaDB2(const P& par) { return par.BancoDados == kBancoDadosDB2; }

// The columns of the key-list filters, as the pieces between their values.
constexpr Colunas kFmcEmpresaOrigem2 =
    ColunasFiltro<u"FMC.EMPRESA_ORIGEM", u"FMC.REVENDA_ORIGEM">::kPecas;
constexpr Colunas kFmc2 = ColunasFiltro<u"FMC.EMPRESA", u"FMC.REVENDA">::kPecas;
constexpr Colunas kFmcEmpresaOrigem3 =
    ColunasFiltro<u"FMC.EMPRESA_ORIGEM", u"FMC.REVENDA_ORIGEM", u"FMC.DEPARTAMENTO">::kPecas;
constexpr Colunas kFmc3 =
    ColunasFiltro<u"FMC.EMPRESA", u"FMC.REVENDA", u"FMC.DEPARTAMENTO">::kPecas;

// The SQL pieces stand one to a line, as the query reads, from here to the
// frame: the formatter would pack them.
// clang-format off

// ---------------------------------------------------------------------------
// Clause patterns

// The head pieces of a branch's period filter.
struct PecasPeriodo {
  std::u16string_view primeiro, proximo, unico;
};

constexpr PecasPeriodo kPeriodoFmc = {u"   and ((FMC.DTA_ENTRADA_SAIDA between ",
                                      u"    or (FMC.DTA_ENTRADA_SAIDA between ",
                                      u"   and FMC.DTA_ENTRADA_SAIDA between "};

// Three ranges only when the second and the third are both given; otherwise
// the first alone, appended even when empty.
template <class T>
void FiltroPeriodo(const P& par, T& t, const PecasPeriodo& p) {
  if (!par.Periodo2.empty() && !par.Periodo3.empty()) {
    t.Anexar(p.primeiro, par.Periodo, u") ",
             p.proximo, par.Periodo2, u") ",
             p.proximo, par.Periodo3, u")) ");
  } else {
    t.Anexar(p.unico, par.Periodo);
  }
}

template <class T>
void FiltroEmpresaRevenda(const P& par, T& t, Colunas considerando, Colunas sem_considerar) {
  if (par.EmpresaRevenda.empty()) return;
  t.Anexar(u" and ( ");
  AnexarFiltroChaves(t, par.ConsiderarRevenda != 0 ? considerando : sem_considerar, par.EmpresaRevenda);
  t.Anexar(u")");
}

template <class T>
void FiltroDepartamento(const P& par, T& t, Colunas considerando, Colunas sem_considerar) {
  if (par.Departamento.empty()) return;
  t.Anexar(u" and ");
  AnexarFiltroChaves(t, par.ConsiderarRevenda != 0 ? considerando : sem_considerar, par.Departamento);
}

// The sales team joins on the invoice's user. Its condition stands in the
// join's on-clause, so it selects team data and restricts no row.
template <class T>
void JuncaoTimeVenda(const P& par, T& t) {
  if (par.Times.empty()) return;
  static constexpr Colunas kColunas = ColunasFiltro<u"FV.EMPRESA", u"FV.REVENDA", u"FV.TIME_VENDA">::kPecas;
  t.Anexar(u"  left join FAT_VENDEDOR FV "
           u"    on FV.USUARIO = FMC.USUARIO "
           u"   and FV.EMPRESA = FMC.EMPRESA "
           u"   and FV.REVENDA = FMC.REVENDA "
           u"   and ");
  AnexarFiltroChaves(t, kColunas, par.Times);
}

// The internal services branch joins the salesperson of the attendance.
template <class T>
void JuncaoTimeVendaAtendimento(const P& par, T& t) {
  if (par.Times.empty()) return;
  static constexpr Colunas kColunas = ColunasFiltro<u"fv.empresa", u"fv.revenda", u"fv.time_venda">::kPecas;
  t.Anexar(u"  left join fat_vendedor FV "
           u"    on fv.vendedor = ate.vendedor "
           u"   and fv.empresa = ate.empresa "
           u"   and fv.revenda = ate.revenda "
           u"   and ");
  AnexarFiltroChaves(t, kColunas, par.Times);
}

// The second half of the parts and vehicle transaction clauses: besides the
// sales, the caller's transaction types, or by default the returns.
template <class T>
void OuTransacoes(const P& par, T& t) {
  if (!par.Transacoes.empty()) {
    t.Anexar(u"         or "
             u"        (TT.TIPO_TRANSACAO in (", par.Transacoes, u")))");
  } else {
    t.Anexar(u"        or "
             u"       (TT.TIPO = 'E' "
             u"        and TT.SUBTIPO_TRANSACAO = 'D' and coalesce(TT.COD_FIN_NFE,'D') = 'D')) ");
  }
}

// The head of the invoice branches after the first: origin, then the
// header's company, branch and day and the transaction kind.
template <char16_t kOrigem, class T>
void CabecaFmc(T& t) {
  t.Anexar(kJuntas<u" select cast('", kLetra<kOrigem>, u"' as varchar(1)) ORIGEM, ">,
           u"        FMC.EMPRESA, "
           u"        FMC.REVENDA, "
           u"        FMC.DTA_ENTRADA_SAIDA, "
           u"        TT.TIPO, ");
}

constexpr std::u16string_view kAgruparFmc =
    u" group by ORIGEM, FMC.EMPRESA, FMC.REVENDA, DTA_ENTRADA_SAIDA, TIPO ";

// The largest ISSQN, PIS and COFINS of the finished franchise invoices of the
// row's company, branch and contact; shared by the parts and service branches.
template <class T>
void DeducaoFranquia(T& t) {
  t.Anexar(u"  + coalesce(max((select (sum(coalesce(FMS1.VAL_ISSQN,0)) + sum(coalesce(FMS1.VAL_PIS,0)) + sum(coalesce(FMS1.VAL_COFINS,0)))"
           u"       from  FAT_MOVIMENTO_SERVICO FMS1,"
           u"             FAT_MOVIMENTO_CAPA FMC1"
           u"        where FMS1.EMPRESA = FMC1.EMPRESA"
           u"         and FMS1.REVENDA = FMC1.REVENDA"
           u"         and FMS1.NUMERO_NOTA_FISCAL = FMC1.NUMERO_NOTA_FISCAL"
           u"         and FMS1.SERIE_NOTA_FISCAL = FMC1.SERIE_NOTA_FISCAL"
           u"         and FMS1.TIPO_TRANSACAO = FMC1.TIPO_TRANSACAO"
           u"         and FMS1.CONTADOR = FMC1.CONTADOR"
           u"         and FMC1.TIPO_OS = 'F'"
           u"         and FMC1.STATUS = 'F'"
           u"         and FMC1.EMPRESA = FMC.EMPRESA"
           u"         and FMC1.REVENDA = FMC.REVENDA"
           u"         and FMC1.CONTATO = FMC.CONTATO )),0)");
}

// ---------------------------------------------------------------------------
// Branches, in the order of the query

// Parts invoices: the first branch, so it starts the text. Its sales
// subtypes take the internal ones in when the internal branch is there.
template <char16_t kOrigem, class T>
void MontarRamoPecas(const P& par, T& t) {
  const std::u16string_view subtipos_venda = par.VendasInternas ? u"'N','I'"sv : u"'N'"sv;
  t.Anexar(kJuntas<u" select cast('", kLetra<kOrigem>, u"' as varchar(1)) ORIGEM,         FMC.EMPRESA,         FMC.REVENDA,         FMC.DTA_ENTRADA_SAIDA,         TT.TIPO, ">);
  if (par.Separa_Val_Industrializacao) {
    t.Anexar(u" max((Select TIPO_INDUSTRIALIZACAO from PEC_ITEM_ESTOQUE"
             u"       where EMPRESA      = FMI.EMPRESA"
             u"         and ITEM_ESTOQUE = FMI.ITEM_ESTOQUE)) TIPO_INDUSTRIALIZACAO,");
  }
  t.Anexar(u"        Count(DISTINCT FMC.NUMERO_NOTA_FISCAL) NUMERO_NOTAS, "
           u"        (sum(FMI.VAL_TOTAL_REAL_ITEM) +");
  if (par.Nao_Subtrair_Franquia) {
    t.Anexar(u" sum(coalesce(FMI.VAL_DESCONTO_FRANQUIA,0)) + ");
  }
  t.Anexar(u"         sum(coalesce(FMI.VAL_ICMS_RETIDO,0)) + sum(coalesce(FMI.VAL_FRETE,0)) + sum(coalesce(FMI.VAL_IPI,0)) + sum(coalesce(FMI.VAL_EMBALAGEM,0)) - sum(coalesce(FMI.VAL_DESCONTO,0))) VALOR_VENDA, "
           u"        (sum(coalesce(FMI.VAL_ICMS,0)) + sum(coalesce(FMI.VAL_PIS,0)) + "
           u"         sum(coalesce(FMI.VAL_COFINS,0)) + sum(coalesce(FMI.VAL_CUSTO_MEDIO,0)) + sum(coalesce(FMI.VAL_IPI,0)))");
  if (par.Nao_Subtrair_Franquia) DeducaoFranquia(t);
  t.Anexar(u"         VAL_DEDUCAO "
           u" from  FAT_MOVIMENTO_ITEM FMI, "
           u"       FAT_MOVIMENTO_CAPA FMC  ");
  JuncaoTimeVenda(par, t);
  t.Anexar(u"      ,FAT_TIPO_TRANSACAO TT "
           u" where FMC.EMPRESA = FMI.EMPRESA "
           u"   and FMC.REVENDA = FMI.REVENDA "
           u"   and FMC.NUMERO_NOTA_FISCAL = FMI.NUMERO_NOTA_FISCAL "
           u"   and FMC.SERIE_NOTA_FISCAL = FMI.SERIE_NOTA_FISCAL "
           u"   and FMC.TIPO_TRANSACAO = FMI.TIPO_TRANSACAO "
           u"   and FMC.CONTADOR = FMI.CONTADOR "
           u"   and FMC.TIPO_TRANSACAO = TT.TIPO_TRANSACAO "
           u"   and FMC.STATUS = " u"'F'");
  FiltroPeriodo(par, t, kPeriodoFmc);
  FiltroEmpresaRevenda(par, t, kFmcEmpresaOrigem2, kFmc2);
  t.Anexar(u"   and ((TT.TIPO = 'S' "
           u"   and  TT.SUBTIPO_TRANSACAO in (", subtipos_venda, u"))");
  OuTransacoes(par, t);
  FiltroDepartamento(par, t, kFmcEmpresaOrigem3, kFmc3);
  if (par.Separa_Val_Industrializacao) {
    t.Anexar(u" and FMC.TIPO_INDUSTRIALIZACAO is null");
  }
  t.Anexar(kAgruparFmc);
}

// Vehicle invoices. The deduction is the caller's expression, or on DB2 the
// signed sum of the vehicle's active cost entries in a lateral subquery.
template <char16_t kOrigem, class T>
void MontarRamoVeiculos(const P& par, T& t) {
  CabecaFmc<kOrigem>(t);
  if (par.Separa_Val_Industrializacao) t.Anexar(u" FMC.TIPO_INDUSTRIALIZACAO, ");
  t.Anexar(u"        count(DISTINCT FMC.NUMERO_NOTA_FISCAL) NUMERO_NOTAS, "
           u"        (sum(FMV.VAL_TOTAL) - sum(coalesce(FMV.VAL_DESCONTO,0))) VALOR_VENDA, ");
  if (!FormaDB2(par)) {
    t.Anexar(par.DeducoesVeiculos, u" VAL_DEDUCAO "
             u" from FAT_MOVIMENTO_CAPA FMC ");
    JuncaoTimeVenda(par, t);
    t.Anexar(u"     ,FAT_MOVIMENTO_VEICULO FMV,  "
             u"      FAT_TIPO_TRANSACAO TT ");
  } else {
    t.Anexar(u" SUM (COALESCE(V.VALOR_DEDUCAO,0)) VAL_DEDUCAO "
             u" from FAT_MOVIMENTO_CAPA FMC ");
    JuncaoTimeVenda(par, t);
    // A plain aggregate, not grouped: it yields one row (a null sum) also for
    // a vehicle without cost entries, so the comma join keeps its invoice.
    t.Anexar(u"     ,FAT_MOVIMENTO_VEICULO FMV,  "
             u"      FAT_TIPO_TRANSACAO TT, "
             u" LATERAL ((SELECT SUM( "
             u" case vfl.custo_total when " u"'+'"
             u" then VVC.VAL_PRESENTE when " u"'-'"
             u" then vvc.val_presente * -1 else 0 end) AS VALOR_DEDUCAO "
             u"                   FROM VEI_VEICULO_CUSTEIO VVC,  "
             u"                        VEI_FORMULA_LINHA   VFL "
             u"                   WHERE VVC.EMPRESA = VFL.EMPRESA"
             u"                     AND VVC.FORMULA = VFL.FORMULA"
             u"                     AND VVC.LINHA_FORMULA = VFL.LINHA_FORMULA"
             u"                     AND VFL.STATUS  = 'A'"
             u"                     AND VVC.EMPRESA = FMV.EMPRESA "
             u"                     AND VVC.VEICULO = FMV.VEICULO ",
             par.LinhasExcluidas,
             u"                  )) AS V ");
  }
  t.Anexar(u" where FMC.EMPRESA = FMV.EMPRESA "
           u"   and FMC.REVENDA = FMV.REVENDA "
           u"   and FMC.NUMERO_NOTA_FISCAL = FMV.NUMERO_NOTA_FISCAL "
           u"   and FMC.SERIE_NOTA_FISCAL = FMV.SERIE_NOTA_FISCAL "
           u"   and FMC.TIPO_TRANSACAO = FMV.TIPO_TRANSACAO "
           u"   and FMC.CONTADOR = FMV.CONTADOR "
           u"   and FMC.TIPO_TRANSACAO = TT.TIPO_TRANSACAO "
           u"   and FMC.STATUS = " u"'F' ");
  FiltroEmpresaRevenda(par, t, kFmcEmpresaOrigem2, kFmc2);
  t.Anexar(u"   and ((TT.TIPO = 'S' "
           u"         and TT.SUBTIPO_TRANSACAO = 'N') ");
  OuTransacoes(par, t);
  FiltroPeriodo(par, t, kPeriodoFmc);
  FiltroDepartamento(par, t, kFmcEmpresaOrigem3, kFmc3);
  t.Anexar(kAgruparFmc);
  if (par.Separa_Val_Industrializacao) t.Anexar(u", FMC.TIPO_INDUSTRIALIZACAO ");
}

// Direct vehicle sales of the default company and branch, from the vehicle
// register rather than from invoices.
template <char16_t kOrigem, class T>
void MontarRamoVendaDireta(const P& par, T& t) {
  static constexpr Colunas kColunas = ColunasFiltro<u"VEI.EMPRESA", u"VEI.REVENDA_ORIGEM", u"VEI.DEPARTAMENTO">::kPecas;
  t.Anexar(kJuntas<u" select cast('", kLetra<kOrigem>, u"' as varchar(1)) ORIGEM, ">,
           u"        VEI.EMPRESA, "
           u"        VEI.REVENDA_ORIGEM, "
           u"        VEI.DTA_VENDA DTA_ENTRADA_SAIDA, "
           u"        cast('S' as VarChar(1)) TIPO, ");
  // Vehicles carry no industrialisation type; the column keeps the union's
  // column count equal when the other branches select it.
  if (par.Separa_Val_Industrializacao) t.Anexar(u"        null TIPO_INDUSTRIALIZACAO, ");
  t.Anexar(u"        count (VEICULO) NUMERO_NOTAS, "
           u"        sum (VEI.VAL_PRESENTE_VENDA) VALOR_VENDA, "
           u"        CAST (0 AS NUMERIC(17,2)) VAL_DEDUCAO "
           u" from   VEI_VEICULO VEI "
           u" where  VEI.EMPRESA = ");
  t.AnexarInteiro(par.EmpresaPadrao);
  t.Anexar(u" and    VEI.REVENDA_ORIGEM = ");
  t.AnexarInteiro(par.RevendaPadrao);
  t.Anexar(u" and    VEI.DTA_NOTIFICACAO_CREDITO IS NOT NULL ");
  FiltroPeriodo(par, t, {u"   and ((VEI.DTA_VENDA between ",
                         u"    or (VEI.DTA_VENDA between ",
                         u" and    VEI.DTA_VENDA between "});
  if (!par.Departamento.empty()) {
    t.Anexar(u" and ");
    AnexarFiltroChaves(t, kColunas, par.Departamento);
  }
  t.Anexar(u" group by VEI.EMPRESA, VEI.REVENDA_ORIGEM, VEI.DTA_VENDA");
}

// Service invoices.
template <char16_t kOrigem, class T>
void MontarRamoServicos(const P& par, T& t) {
  CabecaFmc<kOrigem>(t);
  if (par.Separa_Val_Industrializacao) t.Anexar(u" FMC.TIPO_INDUSTRIALIZACAO, ");
  t.Anexar(u"        Count(DISTINCT FMC.NUMERO_NOTA_FISCAL) NUMERO_NOTAS, "
           u"        ((sum(FMS.VAL_NOTA_TOTAL) - sum(coalesce(FMS.VAL_DESCONTO,0)))  ");
  if (par.Nao_Subtrair_Franquia) {
    t.Anexar(u"  +      sum(coalesce(FMS.VAL_DESCONTO_FRANQUIA,0))   ");
  }
  if (!par.SomarPCC_Servicos) {
    t.Anexar(u"     -   (sum(coalesce(FMS.VAL_CSLL,0)) + "
             u"          sum(coalesce(FMS.VAL_PIS_SUBTRIBUTARIA,0)) + "
             u"          sum(coalesce(FMS.VAL_COFINS_SUBTRIBUTARIA,0))) ");
  }
  t.Anexar(u"         ) VALOR_VENDA, "
           u"         (sum(coalesce(FMS.VAL_ISSQN,0)) + sum(coalesce(FMS.VAL_PIS,0)) + "
           u"         sum(coalesce(FMS.VAL_COFINS,0)) + sum(coalesce(FMS.VAL_ICMS,0)))");
  if (par.Nao_Subtrair_Franquia) DeducaoFranquia(t);
  t.Anexar(u"         VAL_DEDUCAO "
           u" from  FAT_MOVIMENTO_SERVICO FMS, "
           u"       FAT_MOVIMENTO_CAPA FMC  ");
  JuncaoTimeVenda(par, t);
  t.Anexar(u"       ,FAT_TIPO_TRANSACAO TT "
           u" where FMC.EMPRESA = FMS.EMPRESA "
           u"   and FMC.REVENDA = FMS.REVENDA "
           u"   and FMC.NUMERO_NOTA_FISCAL = FMS.NUMERO_NOTA_FISCAL "
           u"   and FMC.SERIE_NOTA_FISCAL = FMS.SERIE_NOTA_FISCAL "
           u"   and FMC.TIPO_TRANSACAO = FMS.TIPO_TRANSACAO "
           u"   and FMC.CONTADOR = FMS.CONTADOR "
           u"   and FMC.TIPO_TRANSACAO = TT.TIPO_TRANSACAO "
           u"   and FMC.STATUS = " u"'F'");
  if (par.Nao_Subtrair_Franquia) t.Anexar(u" and FMC.TIPO_OS <> 'F'");
  t.Anexar(u"   and ((TT.TIPO = " u"'S'"
           u"   and  TT.SUBTIPO_TRANSACAO = " u"'N'" u")"
           u"   or  (TT.TIPO = " u"'E'"
           u"   and  TT.SUBTIPO_TRANSACAO = " u"'D'"
           u" and coalesce(TT.COD_FIN_NFE,'D') = 'D'))");
  FiltroPeriodo(par, t, {u"   and ((DTA_ENTRADA_SAIDA between ",
                         u"    or (DTA_ENTRADA_SAIDA between ",
                         u"   and  DTA_ENTRADA_SAIDA between "});
  FiltroEmpresaRevenda(par, t, kFmcEmpresaOrigem2, kFmc2);
  FiltroDepartamento(par, t, kFmcEmpresaOrigem3, kFmc3);
  if (par.Separa_Val_Industrializacao) {
    t.Anexar(u" and FMC.TIPO_INDUSTRIALIZACAO is null");
  }
  t.Anexar(kAgruparFmc);
  if (par.Separa_Val_Industrializacao) t.Anexar(u", FMC.TIPO_INDUSTRIALIZACAO ");
}

// Internal workshop services, from the service orders themselves.
template <char16_t kOrigem, class T>
void MontarRamoVendasInternas(const P& par, T& t) {
  t.Anexar(kJuntas<u" Select cast('", kLetra<kOrigem>, u"' as varchar(1)) ORIGEM,">,
           u"        SOS.EMPRESA, "
           u"        SOS.REVENDA, "
           u"        OS.DTA_FIM_INTERNO DTA_ENTRADA_SAIDA, "
           u"        cast('S' as varchar(1)) TIPO,");
  if (par.Separa_Val_Industrializacao) {
    t.Anexar(u" max((Select TIPO_INDUSTRIALIZACAO from OFI_CATEGORIA_OS "
             u"       where EMPRESA = OS.EMPRESA"
             u"         and REVENDA = OS.REVENDA"
             u"         and CATEGORIA_OS = OS.CATEGORIA_OS)) TIPO_INDUSTRIALIZACAO,");
  }
  t.Anexar(u"        Count(DISTINCT OS.NRO_OS)  NUMERO_NOTAS, "
           u"        sum((sos.val_servico * sos.quantidade) - coalesce(sos.val_desconto,0)) VALOR_VENDA,"
           u"        CAST (0 AS NUMERIC(17,2)) VAL_DEDUCAO "
           u" from   ofi_servico_os sos, "
           u"        ofi_tipo_servico ts, "
           u"        ofi_servico serv, "
           u"        ofi_ordem_servico os, "
           u"        ofi_atendimento ate ");
  JuncaoTimeVendaAtendimento(par, t);
  t.Anexar(u" where  sos.situacao = 'N'"
           u" and    os.empresa = sos.empresa"
           u" and    os.revenda = sos.revenda"
           u" and    os.nro_os = sos.nro_os");
  FiltroPeriodo(par, t, {u" and ((os.dta_fim_interno between ",
                         u"  or (os.dta_fim_interno between ",
                         u" and    os.dta_fim_interno between "});
  t.Anexar(u" and    os.situacao_os <> 7"
           u" and    ate.empresa = os.empresa"
           u" and    ate.revenda = os.revenda"
           u" and    ate.contato = os.contato"
           u" and    ts.empresa = sos.empresa"
           u" and    ts.revenda = sos.revenda"
           u" and    ts.tipo_servico = sos.tipo_servico"
           u" and    ts.tipo_servico_os = 'I'"
           u" and    serv.empresa = sos.empresa"
           u" and    serv.servico = sos.servico");
  // The company filter: by the attendance user's default branches when the
  // origin counts, else by the service line's own company and branch.
  if (!par.EmpresaRevenda.empty()) {
    if (par.ConsiderarRevenda != 0) {
      static constexpr Colunas kColunas = ColunasFiltro<u"GUR.EMPRESA", u"GUR.REVENDA">::kPecas;
      t.Anexar(u"   and exists (select GUR.USUARIO "
               u"                      from   GER_USUARIO_REVENDA GUR "
               u"                      where  GUR.PADRAO = 'S'"
               u"   and ( ");
      AnexarFiltroChaves(t, kColunas, par.EmpresaRevenda);
      t.Anexar(u")"
               u"                      and    GUR.USUARIO = ATE.USUARIO )");
    } else {
      static constexpr Colunas kColunas = ColunasFiltro<u"SOS.EMPRESA", u"SOS.REVENDA">::kPecas;
      t.Anexar(u" and ( ");
      AnexarFiltroChaves(t, kColunas, par.EmpresaRevenda);
      t.Anexar(u")");
    }
  }
  if (!par.Departamento.empty()) {
    static constexpr Colunas kColunas = ColunasFiltro<u"ATE.EMPRESA", u"ATE.REVENDA", u"ATE.DEPARTAMENTO">::kPecas;
    t.Anexar(u" and ");
    AnexarFiltroChaves(t, kColunas, par.Departamento);
  }
  if (par.Separa_Val_Industrializacao) {
    t.Anexar(u" and exists (Select TIPO_INDUSTRIALIZACAO from OFI_CATEGORIA_OS "
             u"              where EMPRESA = OS.EMPRESA"
             u"                and REVENDA = OS.REVENDA"
             u"                and CATEGORIA_OS = OS.CATEGORIA_OS"
             u"                and TIPO_INDUSTRIALIZACAO is null)");
  }
  t.Anexar(u" group by ORIGEM, SOS.EMPRESA, SOS.REVENDA, DTA_FIM_INTERNO ");
}

// The three branches over free-description invoice lines differ only in
// their origin letter, their sales value, their transaction kind and list,
// and the Honda review condition.
enum class DescLivre { OutrosServicos, RevisaoHonda, Devolucao };

template <char16_t kOrigem, class T>
void MontarRamoDescLivre(const P& par, T& t, DescLivre ramo) {
  const bool devolucao = ramo == DescLivre::Devolucao;
  CabecaFmc<kOrigem>(t);
  if (par.Separa_Val_Industrializacao) t.Anexar(u" FMC.TIPO_INDUSTRIALIZACAO,");
  t.Anexar(u"        Count(DISTINCT FMC.NUMERO_NOTA_FISCAL) NUMERO_NOTAS, ");
  if (ramo == DescLivre::OutrosServicos) {
    t.Anexar(u"        (sum(coalesce(FML.VAL_TOTAL_NOTA_ITEM,0)) + "
             u"         sum(coalesce(FML.VAL_ICMS_RETIDO,0)) + "
             u"         sum(coalesce(FML.VAL_FRETE,0)) + "
             u"         sum(coalesce(FML.VAL_IPI,0)) + "
             u"         sum(coalesce(FML.VAL_EMBALAGEM,0)) - "
             u"         sum(coalesce(FML.VAL_DESCONTO,0))) VALOR_VENDA, ");
  } else {
    t.Anexar(u"        (sum(FML.VAL_TOTAL_NOTA_ITEM) - sum(coalesce(FML.VAL_DESCONTO,0))) VALOR_VENDA, ");
  }
  t.Anexar(u"        (sum(coalesce(FML.VAL_ISSQN,0)) + sum(coalesce(FML.VAL_PIS,0)) + "
           u"         sum(coalesce(FML.VAL_COFINS,0)) + sum(coalesce(FML.VAL_ICMS,0))) VAL_DEDUCAO "
           u" from  FAT_MOVIMENTO_DESC_LIVRE FML, "
           u"       FAT_MOVIMENTO_CAPA FMC  ");
  JuncaoTimeVenda(par, t);
  t.Anexar(u"       ,FAT_TIPO_TRANSACAO TT "
           u" where FMC.EMPRESA = FML.EMPRESA "
           u"   and FMC.REVENDA = FML.REVENDA "
           u"   and FMC.NUMERO_NOTA_FISCAL = FML.NUMERO_NOTA_FISCAL "
           u"   and FMC.SERIE_NOTA_FISCAL = FML.SERIE_NOTA_FISCAL "
           u"   and FMC.TIPO_TRANSACAO = FML.TIPO_TRANSACAO "
           u"   and FMC.CONTADOR = FML.CONTADOR "
           u"   and FMC.TIPO_TRANSACAO = TT.TIPO_TRANSACAO "
           u"   and FMC.STATUS = " u"'F'"
           u"   and TT.TIPO = ", devolucao ? u"'E'"sv : u"'S'"sv,
           u"   and TT.SUBTIPO_TRANSACAO = ", devolucao ? u"'D'"sv : u"'N'"sv);
  FiltroPeriodo(par, t, {u"   and ((DTA_ENTRADA_SAIDA between ",
                         u"    or (DTA_ENTRADA_SAIDA between ",
                         u"   and DTA_ENTRADA_SAIDA between "});
  FiltroEmpresaRevenda(par, t, kFmcEmpresaOrigem2, kFmc2);
  FiltroDepartamento(par, t, kFmcEmpresaOrigem3, kFmc3);
  // The field itself, not a copy: the tracing pass knows a field by its member.
  const std::u16string_view& transacoes = devolucao ? par.Transacao_DescLivreDevolucao
                                                    : par.Transacao_DescLivre;
  if (!transacoes.empty()) {
    t.Anexar(u"   and FML.TIPO_TRANSACAO in (", transacoes, u")");
  }
  // Invoices that a service order names as its Honda review invoice go to
  // the review branch, and out of the other-services branch.
  if (ramo == DescLivre::RevisaoHonda || (ramo == DescLivre::OutrosServicos && par.nf_honda)) {
    t.Anexar(u"   and  (SELECT COUNT(*)  "
             u"             FROM OFI_ORDEM_SERVICO    "
             u"            WHERE EMPRESA = FMC.EMPRESA   "
             u"              AND REVENDA = FMC.REVENDA     ",
             ramo == DescLivre::RevisaoHonda
                 ? u"              AND CONTATO_NFREVISAO_HONDA = FMC.CONTATO)    > 0  "sv
                 : u"              AND CONTATO_NFREVISAO_HONDA = FMC.CONTATO)    = 0  "sv);
  }
  t.Anexar(u" group by ORIGEM, FMC.EMPRESA, FMC.REVENDA, DTA_ENTRADA_SAIDA, TT.TIPO ");
  if (par.Separa_Val_Industrializacao) t.Anexar(u", FMC.TIPO_INDUSTRIALIZACAO ");
}

template <char16_t kOrigem, class T>
void MontarRamoOutrosServicos(const P& par, T& t) {
  MontarRamoDescLivre<kOrigem>(par, t, DescLivre::OutrosServicos);
}
template <char16_t kOrigem, class T>
void MontarRamoRevisaoHonda(const P& par, T& t) {
  MontarRamoDescLivre<kOrigem>(par, t, DescLivre::RevisaoHonda);
}
template <char16_t kOrigem, class T>
void MontarRamoDevolucaoOutrosServicos(const P& par, T& t) {
  MontarRamoDescLivre<kOrigem>(par, t, DescLivre::Devolucao);
}

// clang-format on

// ---------------------------------------------------------------------------
// The frame: the branches of the list, in its order, each optional one
// decided by its own field alone.

// The field that includes a branch, by its index in the field table;
// kNumeroCampos for a branch that is always there.
constexpr std::size_t IndiceInclusao(std::u16string_view campo) {
  if (campo.empty()) return kNumeroCampos;
  for (std::size_t i = 0; i < kNumeroCampos; ++i) {
    if (kNomesCampos[i] != campo) continue;
    if (kTiposCampos[i] != TipoCampo::Booleano) throw "a branch is included by a Boolean field";
    return i;
  }
  throw "a branch is included by a field of the record";
}

template <std::size_t kCampo>
bool Incluido(const P& par) {
  if constexpr (kCampo == kNumeroCampos) {
    return true;
  } else {
    return par.*std::get<kCampo>(kCamposConsulta<std::u16string_view>).membro;
  }
}

// Each branch's builder, in the list's order, its origin letter given at
// compile time (the builders fold it into the literals around it). The
// routine is a template's name, which no parentheses may enclose.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define QVCONSULTA_MONTADOR(enumerador, rotina, letra, inclusao, texto) \
  [](const P& par, auto& t) { rotina<u##letra>(par, t); },
// NOLINTEND(bugprone-macro-parentheses)
inline constexpr std::tuple kMontadores{QVCONSULTA_RAMOS(QVCONSULTA_MONTADOR)};
#undef QVCONSULTA_MONTADOR

template <std::size_t kRamo>
bool RamoIncluido(const P& par) {
  return Incluido<IndiceInclusao(kRamos[kRamo].campo)>(par);
}

// Tells the tracing pass what the pieces that follow belong to: the frame's
// joint, or a branch. The other passes have nothing to know.
template <class T>
void Entrar(T& t, std::optional<std::size_t> ramo) {
  if constexpr (std::is_same_v<T, Rastreio>) {
    if (ramo) {
      t.EntrarRamo(kRamos[*ramo].ramo);
    } else {
      t.EntrarMoldura();
    }
  }
}

// One branch, whether or not the record includes it.
template <std::size_t kRamo, class T>
void MontarRamo(const P& par, T& t) {
  Entrar(t, kRamo);
  std::get<kRamo>(kMontadores)(par, t);
}

// Calls f.template operator()<i>() for the branch `ramo`, i its index.
template <class F>
void PorRamo(std::size_t ramo, F&& f) {
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    ((I == ramo ? f.template operator()<I>() : void()), ...);
  }
  (std::make_index_sequence<std::size(kRamos)>{});
}

template <class T>
void MontarRamo(const P& par, T& t, std::size_t ramo) {
  PorRamo(ramo, [&]<std::size_t I>() { MontarRamo<I>(par, t); });
}

bool RamoIncluido(const P& par, std::size_t ramo) {
  bool incluido = false;
  PorRamo(ramo, [&]<std::size_t I>() { incluido = RamoIncluido<I>(par); });
  return incluido;
}

// The branches after the first begin with " union ". Every builder is
// flattened into the function that holds the pass as a local (Contar,
// Escrever), so that the compiler keeps the pass's count or cursor in
// registers through the whole composition (see Texto.h).
template <class T>
void Compor(const P& par, T& t) {
  bool primeiro = true;
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (
        [&] {
          if (!RamoIncluido<I>(par)) return;
          if (!primeiro) {
            Entrar(t, std::nullopt);
            t.Anexar(u" union ");
          }
          primeiro = false;
          MontarRamo<I>(par, t);
        }(),
        ...);
  }
  (std::make_index_sequence<std::size(kRamos)>{});
}

class DestinoString final : public DestinoTexto {
 public:
  explicit DestinoString(std::u16string& s) : s_(s) {}
  char16_t* Reservar(std::size_t comprimento) override {
    s_.resize(comprimento);
    return s_.data();
  }

 private:
  std::u16string& s_;
};

// The whole query counted, and written into room for `capacidade` code
// units from `destino` on (a first room when `primeira`): each pass a local
// of its own function, which the composition's code is flattened into (see
// Compor). They return the length.
[[gnu::flatten]] std::size_t Contar(const P& par, ListasLidas& listas) {
  Lembrancas lembrancas;
  Medida medida(lembrancas, &listas);
  Compor(par, medida);
  return medida.Tamanho();
}

[[gnu::flatten]] std::size_t Escrever(const P& par, char16_t* destino, std::size_t capacidade,
                                      bool primeira, ListasLidas& listas) {
  Lembrancas lembrancas;
  Escrita escrita(destino, capacidade, lembrancas, listas);
  try {
    Compor(par, escrita);
  } catch (const ETextoNaoCabe&) {
    if (primeira) throw;
    EscritaAlemDaMedida();
  }
  return escrita.Tamanho();
}

// Counted first, then written into the storage of that length that
// `reservar` gives.
template <class Reservar>
void ComporMedido(const ParametrosConsulta& par, ListasLidas& listas, Reservar&& reservar) {
  const std::size_t comprimento = Contar(par, listas);
  ConferirEscrita(Escrever(par, reservar(comprimento), comprimento, false, listas), comprimento);
}

void ComporEm(const ParametrosConsulta& par, DestinoTexto& destino) {
  ListasLidas listas;
  ComporMedido(par, listas, [&destino](std::size_t n) { return destino.Reservar(n); });
}

// Room for the query of every branch with short texts (some 18,000 code
// units) and key lists of some dozens of keys.
constexpr std::size_t kPrimeiraCapacidade = 32768;

// Whether the record's texts are short enough for its query to fit the
// first room as a rule: a query repeats a text some times, and writes a key
// list's keys some tens of times over (each with its column names, in
// several branches), so the longest texts it takes are a sixty-fourth of it.
bool TextosCurtos(const P& par) {
  constexpr std::size_t kLimite = kPrimeiraCapacidade / 64;
  std::size_t soma = 0;
  bool curtos = true;
  VisitarCampos(par, [&](std::u16string_view, const auto& valor) {
    if constexpr (std::is_same_v<std::remove_cvref_t<decltype(valor)>, std::u16string_view>) {
      if (valor.size() > kLimite - soma) curtos = false;
      if (curtos) soma += valor.size();
    }
  });
  return curtos;
}

// Written once into room of a first size when the texts are short, since
// counting costs a fifth of a composition; a longer text, or one that turns
// out longer, is counted and written into storage of its length.
void ComporEm(const ParametrosConsulta& par, DestinoAjustavel& destino) {
  ListasLidas listas;
  if (TextosCurtos(par)) {
    try {
      destino.Ajustar(
          Escrever(par, destino.Reservar(kPrimeiraCapacidade), kPrimeiraCapacidade, true, listas));
      return;
    } catch (const ETextoNaoCabe&) {
      // Longer than the first room: counted below, with the lists read so far.
    }
  }
  std::size_t comprimento = 0;
  ComporMedido(par, listas, [&](std::size_t n) {
    comprimento = n;
    return destino.Reservar(n);
  });
  destino.Ajustar(comprimento);
}

// The spans of the query for `par`, traced by the same builders that write it.
std::vector<Proveniencia> Rastrear(const P& par, std::size_t comprimento) {
  std::vector<Proveniencia> spans;
  Rastreio rastreio(par, spans);
  Compor(par, rastreio);
  if (rastreio.Tamanho() != comprimento) {
    throw std::logic_error("Internal error: the tracing pass measured another length");
  }
  return spans;
}

ConsultaRastreada ComporRastreada(const P& par) {
  ConsultaRastreada c;
  DestinoString destino(c.sql);
  ComporEm(par, destino);
  c.proveniencias = Rastrear(par, c.sql.size());
  return c;
}

}  // namespace

std::u16string ComporConcatenando(const TConsultaGeralPar& par) {
  const ParametrosConsulta referencia = Referencia(par);
  std::u16string texto;
  Concatenacao concatenacao(texto);
  Compor(referencia, concatenacao);
  return texto;
}

}  // namespace detalhe

std::u16string_view NomeClausula(Clausula clausula) {
  switch (clausula) {
    case Clausula::Uniao: return u"union";
    case Clausula::Select: return u"select";
    case Clausula::From: return u"from";
    case Clausula::Where: return u"where";
    case Clausula::GroupBy: return u"group by";
  }
  return {};
}

ConsultaRastreada ComporComProveniencia(const TConsultaGeralPar& par) {
  return detalhe::ComporRastreada(detalhe::Referencia(par));
}

ConsultaRastreada ConsultaComProveniencia(std::u16string_view parametros) {
  const detalhe::MapeamentoJson mapeamento(parametros);
  return detalhe::ComporRastreada(mapeamento.Parametros());
}

std::vector<Proveniencia> ProvenienciaDoRamo(const TConsultaGeralPar& par, Ramo ramo) {
  const detalhe::ParametrosConsulta referencia = detalhe::Referencia(par);
  std::vector<Proveniencia> spans;
  detalhe::Rastreio rastreio(referencia, spans);
  detalhe::MontarRamo(referencia, rastreio, static_cast<std::size_t>(ramo));
  return spans;
}

void ConsultaExecutivaGeral(std::u16string_view parametros, DestinoTexto& destino) {
  detalhe::MapeamentoJson mapeamento(parametros);
  detalhe::ComporEm(mapeamento.Parametros(), destino);
}

void ComporConsulta(const TConsultaGeralPar& par, DestinoTexto& destino) {
  detalhe::ComporEm(detalhe::Referencia(par), destino);
}

void ConsultaExecutivaGeral(std::u16string_view parametros, DestinoAjustavel& destino) {
  detalhe::MapeamentoJson mapeamento(parametros);
  detalhe::ComporEm(mapeamento.Parametros(), destino);
}

void ComporConsulta(const TConsultaGeralPar& par, DestinoAjustavel& destino) {
  detalhe::ComporEm(detalhe::Referencia(par), destino);
}

std::u16string ConsultaExecutivaGeral(std::u16string_view parametros) {
  std::u16string s;
  detalhe::DestinoString destino(s);
  ConsultaExecutivaGeral(parametros, destino);
  return s;
}

std::vector<Ramo> RamosDaConsulta(const TConsultaGeralPar& par) {
  const detalhe::ParametrosConsulta referencia = detalhe::Referencia(par);
  std::vector<Ramo> ramos;
  for (std::size_t i = 0; i < std::size(kRamos); ++i) {
    if (detalhe::RamoIncluido(referencia, i)) ramos.push_back(kRamos[i].ramo);
  }
  return ramos;
}

bool UsaFormaDB2(const TConsultaGeralPar& par) {
  return detalhe::FormaDB2(detalhe::Referencia(par));
}

std::u16string ComporRamo(const TConsultaGeralPar& par, Ramo ramo) {
  const detalhe::ParametrosConsulta referencia = detalhe::Referencia(par);
  const auto i = static_cast<std::size_t>(ramo);
  if (!detalhe::RamoIncluido(referencia, i)) return {};
  return detalhe::ContarEEscrever([&](auto& texto) { detalhe::MontarRamo(referencia, texto, i); });
}

std::u16string ComporConsulta(const TConsultaGeralPar& par) {
  std::u16string s;
  detalhe::DestinoString destino(s);
  ComporConsulta(par, destino);
  return s;
}

}  // namespace qvconsulta
