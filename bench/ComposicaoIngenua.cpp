// The naive baseline: the same query built the straightforward way, as the
// host platform's code reads, with one `+=` per piece onto a text that grows
// by itself (no size worked out first, no reserve), each key-tuple filter
// built as a text of its own from a list of copied items, and every item
// rewritten with its rest for each column. It exists to be measured against
// the library; bench/ComposicaoIngenua_test.cpp checks that it writes the
// library's text, byte for byte, for every benchmarked case.
#include "ComposicaoIngenua.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qvconsulta::bancada {

// Scans once from left to right, and each turn of the main loop yields one item and then eats the
// blanks and at most one comma after it. Blanks alone also separate items, so "1.2 3.4" gives the
// same two items as "1.2,3.4".
std::vector<std::u16string> DividirListaIngenua(const std::u16string& lista) {
  // The list ends at its first NUL, if it has one: find gives npos when there is none, and min
  // then picks the size. With "1.2", a NUL and ",3.4", just "1.2" is read.
  const std::size_t fim = std::min(lista.find(u'\0'), lista.size());
  // Everything up to the space counts as blank, so tabs and line breaks separate items too. The
  // test is not applied inside quotes, where blanks belong to the item.
  auto branco = [&lista](std::size_t i) { return lista[i] <= u' '; };
  std::vector<std::u16string> itens;
  std::size_t i = 0;
  while (i < fim && branco(i)) ++i;
  while (i < fim) {
    std::u16string item;
    // Inside quotes commas and blanks are plain text. An item whose quote is never closed runs to
    // the end of the list, without an error.
    if (lista[i] == u'"') {
      for (++i; i < fim; ++i) {
        if (lista[i] == u'"') {
          // A doubled quote stands for one quote in the item: "1"".2" in quotes reads as 1".2. The
          // extra step skips the second quote, which would otherwise be taken for the closing one.
          if (i + 1 < fim && lista[i + 1] == u'"') {
            item += u'"';
            ++i;
            continue;
          }
          // Steps past the closing quote before leaving. Text stuck to it starts an item of its
          // own, so "1 2.3,4"x,5 gives three items: 1 2.3,4 then x then 5.
          ++i;
          break;
        }
        item += lista[i];
      }
    } else {
      // The item is empty when the scan stands on a comma, as in ",1.2" or between the commas of
      // "1.2,,3.4". The loop still advances, because that comma is consumed below.
      const std::size_t inicio = i;
      while (i < fim && !branco(i) && lista[i] != u',') ++i;
      item = lista.substr(inicio, i - inicio);
    }
    itens.push_back(item);
    while (i < fim && branco(i)) ++i;
    if (i < fim && lista[i] == u',') {
      // A comma that is the very last character leaves an empty item after it: "1.2," gives two
      // items. In "1.2, " the comma is not last, the blank is skipped and the list ends with one
      // item.
      if (i + 1 == fim) itens.push_back(u"");
      ++i;
      while (i < fim && branco(i)) ++i;
    }
  }
  return itens;
}

// Each item is cut at its first dot once per column, and the rest is stored back for the next
// column. On columns A and B, "1.2,3.4" gives ((A = 1 and B = 2 ) or ( A = 3 and B = 4)). Values
// go in as they were read, without added quotes, so a text value has to carry its own.
std::u16string MontarFiltroChavesIngenuo(std::span<const std::u16string_view> colunas,
                                         const std::u16string& lista) {
  std::vector<std::u16string> itens = DividirListaIngenua(lista);
  // A list with no items must match no row, hence a condition that is always false. The callers
  // here skip the filter for an empty text, so they get this for a list made of blanks alone.
  if (itens.empty()) return u"((1 = 0))";
  std::u16string resultado = u"((";
  for (std::size_t i = 0; i < itens.size(); ++i) {
    for (std::size_t k = 0; k < colunas.size(); ++k) {
      const std::size_t ponto = itens[i].find(u'.');
      std::u16string valor = itens[i].substr(0, ponto);
      // Without a dot left the item is not shortened, so its last part repeats for the remaining
      // columns: "7" on A and B gives A = 7 and B = 7, and "1.2" on three columns gives 1, 2 and
      // 2. Parts beyond the last column are dropped, as the 3 of "1.2.3" on two columns.
      if (ponto != std::u16string::npos) itens[i] = itens[i].substr(ponto + 1);
      resultado += colunas[k];
      resultado += u" = ";
      resultado += valor;
      if (k + 1 < colunas.size()) resultado += u" and ";
    }
    // The last item closes its own parenthesis; the others close theirs and open the next. The
    // outer one is closed after the loop.
    resultado += i + 1 == itens.size() ? u")" : u" ) or ( ";
  }
  resultado += u")";
  return resultado;
}

namespace {

using P = TConsultaGeralPar;
using Colunas = std::span<const std::u16string_view>;

// The order of the columns is the order of the dotted parts of a key. The Origem sets serve when
// ConsiderarRevenda is not zero, the plain ones when it is zero; FMC.DEPARTAMENTO is the same in
// both.
constexpr std::u16string_view kFmcOrigem2[] = {u"FMC.EMPRESA_ORIGEM", u"FMC.REVENDA_ORIGEM"};
constexpr std::u16string_view kFmc2[] = {u"FMC.EMPRESA", u"FMC.REVENDA"};
constexpr std::u16string_view kFmcOrigem3[] = {u"FMC.EMPRESA_ORIGEM", u"FMC.REVENDA_ORIGEM",
                                               u"FMC.DEPARTAMENTO"};
constexpr std::u16string_view kFmc3[] = {u"FMC.EMPRESA", u"FMC.REVENDA", u"FMC.DEPARTAMENTO"};

// The fold over the comma operator runs from left to right, so the pieces land in the order of the
// arguments, each with its own append. No separator is put in: the blanks between words have to be
// in the pieces.
template <class... Pecas>
void Mais(std::u16string& t, const Pecas&... pecas) {
  ((t += pecas), ...);
}

// to_string yields just ASCII digits and perhaps a minus sign, so widening char by char gives the
// right UTF-16 text.
std::u16string IntToStr(std::int32_t valor) {
  std::string s = std::to_string(valor);
  return std::u16string(s.begin(), s.end());
}

// The openings of a period filter, which change with the date column of the branch. `primeiro`
// opens two parentheses, the outer one around all three ranges; `proximo` opens one; `unico` opens
// none, as nothing closes after a single range.
struct PecasPeriodo {
  std::u16string_view primeiro, proximo, unico;
};

constexpr PecasPeriodo kPeriodoFmc = {u"   and ((FMC.DTA_ENTRADA_SAIDA between ",
                                      u"    or (FMC.DTA_ENTRADA_SAIDA between ",
                                      u"   and FMC.DTA_ENTRADA_SAIDA between "};

// Three ranges are written only when both Periodo2 and Periodo3 are filled; with just one of them
// filled, Periodo alone is used. Each period follows "between" as it is, so it must hold both
// bounds joined by "and". The single form ends with the period itself, so the next piece of the
// caller has to begin with a blank.
void FiltroPeriodo(const P& par, std::u16string& t, const PecasPeriodo& p) {
  if (!par.Periodo2.empty() && !par.Periodo3.empty()) {
    Mais(t, p.primeiro, par.Periodo, u") ", p.proximo, par.Periodo2, u") ", p.proximo, par.Periodo3,
         u")) ");
  } else {
    Mais(t, p.unico, par.Periodo);
  }
}

void FiltroEmpresaRevenda(const P& par, std::u16string& t, Colunas origem, Colunas simples) {
  if (par.EmpresaRevenda.empty()) return;
  Mais(t, u" and ( ");
  t += MontarFiltroChavesIngenuo(par.ConsiderarRevenda != 0 ? origem : simples, par.EmpresaRevenda);
  Mais(t, u")");
}

// Works as FiltroEmpresaRevenda does, but for three-part keys and with no parentheses beyond those
// the filter brings.
void FiltroDepartamento(const P& par, std::u16string& t, Colunas origem, Colunas simples) {
  if (par.Departamento.empty()) return;
  Mais(t, u" and ");
  t += MontarFiltroChavesIngenuo(par.ConsiderarRevenda != 0 ? origem : simples, par.Departamento);
}

// The condition refers to FMC, so the callers put this right after FAT_MOVIMENTO_CAPA FMC, and the
// table that follows brings its own leading comma. With no teams nothing is written and the from
// list still reads well.
void JuncaoTimeVenda(const P& par, std::u16string& t) {
  if (par.Times.empty()) return;
  static constexpr std::u16string_view kColunas[] = {u"FV.EMPRESA", u"FV.REVENDA",
                                                     u"FV.TIME_VENDA"};
  Mais(t, u"  left join FAT_VENDEDOR FV ", u"    on FV.USUARIO = FMC.USUARIO ",
       u"   and FV.EMPRESA = FMC.EMPRESA ", u"   and FV.REVENDA = FMC.REVENDA ", u"   and ");
  t += MontarFiltroChavesIngenuo(kColunas, par.Times);
}

// The counterpart for the branch that has no FMC: it joins on ate.vendedor and goes after
// ofi_atendimento ate, the last table of that list.
void JuncaoTimeVendaAtendimento(const P& par, std::u16string& t) {
  if (par.Times.empty()) return;
  static constexpr std::u16string_view kColunas[] = {u"fv.empresa", u"fv.revenda",
                                                     u"fv.time_venda"};
  Mais(t, u"  left join fat_vendedor FV ", u"    on fv.vendedor = ate.vendedor ",
       u"   and fv.empresa = ate.empresa ", u"   and fv.revenda = ate.revenda ", u"   and ");
  t += MontarFiltroChavesIngenuo(kColunas, par.Times);
}

// Begins with a plus sign, so it must follow a complete sum and come before the VAL_DEDUCAO alias.
// It adds the VAL_ISSQN, VAL_PIS and VAL_COFINS of the notes with TIPO_OS 'F' that share company,
// branch and CONTATO with the outer row. The max makes it an aggregate, as FMC.CONTATO is not in
// the group by, and the coalesce turns a missing sum into 0.
void DeducaoFranquia(std::u16string& t) {
  Mais(
      t,
      u"  + coalesce(max((select (sum(coalesce(FMS1.VAL_ISSQN,0)) + sum(coalesce(FMS1.VAL_PIS,0)) + sum(coalesce(FMS1.VAL_COFINS,0)))",
      u"       from  FAT_MOVIMENTO_SERVICO FMS1,", u"             FAT_MOVIMENTO_CAPA FMC1",
      u"        where FMS1.EMPRESA = FMC1.EMPRESA", u"         and FMS1.REVENDA = FMC1.REVENDA",
      u"         and FMS1.NUMERO_NOTA_FISCAL = FMC1.NUMERO_NOTA_FISCAL",
      u"         and FMS1.SERIE_NOTA_FISCAL = FMC1.SERIE_NOTA_FISCAL",
      u"         and FMS1.TIPO_TRANSACAO = FMC1.TIPO_TRANSACAO",
      u"         and FMS1.CONTADOR = FMC1.CONTADOR", u"         and FMC1.TIPO_OS = 'F'",
      u"         and FMC1.STATUS = 'F'", u"         and FMC1.EMPRESA = FMC.EMPRESA",
      u"         and FMC1.REVENDA = FMC.REVENDA", u"         and FMC1.CONTATO = FMC.CONTATO )),0)");
}

// The first select, and so the one without a leading union. A union matches columns by position,
// so the order set here holds for the other branches: origin, company, branch, date, type, the
// optional TIPO_INDUSTRIALIZACAO, count, sale value, deduction. A column added here has to be
// added to each of them.
void MontarRamoPecas(const P& par, std::u16string_view subtipos_venda, std::u16string& t) {
  Mais(
      t,
      u" select cast('P' as varchar(1)) ORIGEM,         FMC.EMPRESA,         FMC.REVENDA,         FMC.DTA_ENTRADA_SAIDA,         TT.TIPO, ");
  // Taken from the item's stock record through max, which makes it an aggregate: the group by of
  // this branch needs no extra column, unlike in the branches that select
  // FMC.TIPO_INDUSTRIALIZACAO directly.
  if (par.Separa_Val_Industrializacao) {
    Mais(t, u" max((Select TIPO_INDUSTRIALIZACAO from PEC_ITEM_ESTOQUE",
         u"       where EMPRESA      = FMI.EMPRESA",
         u"         and ITEM_ESTOQUE = FMI.ITEM_ESTOQUE)) TIPO_INDUSTRIALIZACAO,");
  }
  Mais(t, u"        Count(DISTINCT FMC.NUMERO_NOTA_FISCAL) NUMERO_NOTAS, ",
       u"        (sum(FMI.VAL_TOTAL_REAL_ITEM) +");
  // Goes inside the parenthesis opened by the piece before, hence the trailing plus. The same flag
  // also extends the deduction below, so both values change together.
  if (par.Nao_Subtrair_Franquia) {
    Mais(t, u" sum(coalesce(FMI.VAL_DESCONTO_FRANQUIA,0)) + ");
  }
  Mais(
      t,
      u"         sum(coalesce(FMI.VAL_ICMS_RETIDO,0)) + sum(coalesce(FMI.VAL_FRETE,0)) + sum(coalesce(FMI.VAL_IPI,0)) + sum(coalesce(FMI.VAL_EMBALAGEM,0)) - sum(coalesce(FMI.VAL_DESCONTO,0))) VALOR_VENDA, ",
      u"        (sum(coalesce(FMI.VAL_ICMS,0)) + sum(coalesce(FMI.VAL_PIS,0)) + ",
      u"         sum(coalesce(FMI.VAL_COFINS,0)) + sum(coalesce(FMI.VAL_CUSTO_MEDIO,0)) + sum(coalesce(FMI.VAL_IPI,0)))");
  if (par.Nao_Subtrair_Franquia) DeducaoFranquia(t);
  Mais(t, u"         VAL_DEDUCAO ", u" from  FAT_MOVIMENTO_ITEM FMI, ",
       u"       FAT_MOVIMENTO_CAPA FMC  ");
  JuncaoTimeVenda(par, t);
  Mais(t, u"      ,FAT_TIPO_TRANSACAO TT ", u" where FMC.EMPRESA = FMI.EMPRESA ",
       u"   and FMC.REVENDA = FMI.REVENDA ",
       u"   and FMC.NUMERO_NOTA_FISCAL = FMI.NUMERO_NOTA_FISCAL ",
       u"   and FMC.SERIE_NOTA_FISCAL = FMI.SERIE_NOTA_FISCAL ",
       u"   and FMC.TIPO_TRANSACAO = FMI.TIPO_TRANSACAO ", u"   and FMC.CONTADOR = FMI.CONTADOR ",
       u"   and FMC.TIPO_TRANSACAO = TT.TIPO_TRANSACAO ", u"   and FMC.STATUS = ", u"'F'");
  FiltroPeriodo(par, t, kPeriodoFmc);
  FiltroEmpresaRevenda(par, t, kFmcOrigem2, kFmc2);
  // Opens two parentheses and closes only the inner one, after the list of subtypes. Each arm of
  // the test below closes the outer one, so an edit to either has to keep that count.
  Mais(t, u"   and ((TT.TIPO = 'S' ", u"   and  TT.SUBTIPO_TRANSACAO in (", subtipos_venda, u"))");
  // A list of transactions replaces the default rule for returns (type 'E', subtype 'D') and does
  // not add to it; sales still come in through the first half of the "or". The text goes into the
  // "in" list as it is, so it must already be a comma-separated SQL list.
  if (!par.Transacoes.empty()) {
    Mais(t, u"         or ", u"        (TT.TIPO_TRANSACAO in (", par.Transacoes, u")))");
  } else {
    Mais(t, u"        or ", u"       (TT.TIPO = 'E' ",
         u"        and TT.SUBTIPO_TRANSACAO = 'D' and coalesce(TT.COD_FIN_NFE,'D') = 'D')) ");
  }
  FiltroDepartamento(par, t, kFmcOrigem3, kFmc3);
  if (par.Separa_Val_Industrializacao) {
    Mais(t, u" and FMC.TIPO_INDUSTRIALIZACAO is null");
  }
  Mais(t, u" group by ORIGEM, FMC.EMPRESA, FMC.REVENDA, DTA_ENTRADA_SAIDA, TIPO ");
}

// Has two forms of the deduction, chosen by BancoDados; the select list before it and the
// conditions after it are common to both.
void MontarRamoVeiculos(const P& par, std::u16string& t) {
  Mais(t, u" union ", u" select cast('V' as varchar(1)) ORIGEM, ", u"        FMC.EMPRESA, ",
       u"        FMC.REVENDA, ", u"        FMC.DTA_ENTRADA_SAIDA, ", u"        TT.TIPO, ");
  if (par.Separa_Val_Industrializacao) Mais(t, u" FMC.TIPO_INDUSTRIALIZACAO, ");
  Mais(t, u"        count(DISTINCT FMC.NUMERO_NOTA_FISCAL) NUMERO_NOTAS, ",
       u"        (sum(FMV.VAL_TOTAL) - sum(coalesce(FMV.VAL_DESCONTO,0))) VALOR_VENDA, ");
  // The comparison is exact, so "db2" or an empty value takes this form. DeducoesVeiculos then is
  // the whole deduction expression, and just the alias is added after it.
  if (par.BancoDados != u"DB2") {
    Mais(t, par.DeducoesVeiculos, u" VAL_DEDUCAO ", u" from FAT_MOVIMENTO_CAPA FMC ");
    JuncaoTimeVenda(par, t);
    Mais(t, u"     ,FAT_MOVIMENTO_VEICULO FMV,  ", u"      FAT_TIPO_TRANSACAO TT ");
  } else {
    Mais(t, u" SUM (COALESCE(V.VALOR_DEDUCAO,0)) VAL_DEDUCAO ", u" from FAT_MOVIMENTO_CAPA FMC ");
    JuncaoTimeVenda(par, t);
    // LATERAL lets the subquery use FMV, so it has to come after that table in the from list. Per
    // vehicle it adds the '+' lines, subtracts the '-' lines and counts others as 0: 100 with '+',
    // 30 with '-' and 5 with another sign give 70. LinhasExcluidas lands after the last condition,
    // so it must start with its own "and" or be empty.
    Mais(t, u"     ,FAT_MOVIMENTO_VEICULO FMV,  ", u"      FAT_TIPO_TRANSACAO TT, ",
         u" LATERAL ((SELECT SUM( ", u" case vfl.custo_total when ", u"'+'",
         u" then VVC.VAL_PRESENTE when ", u"'-'",
         u" then vvc.val_presente * -1 else 0 end) AS VALOR_DEDUCAO ",
         u"                   FROM VEI_VEICULO_CUSTEIO VVC,  ",
         u"                        VEI_FORMULA_LINHA   VFL ",
         u"                   WHERE VVC.EMPRESA = VFL.EMPRESA",
         u"                     AND VVC.FORMULA = VFL.FORMULA",
         u"                     AND VVC.LINHA_FORMULA = VFL.LINHA_FORMULA",
         u"                     AND VFL.STATUS  = 'A'",
         u"                     AND VVC.EMPRESA = FMV.EMPRESA ",
         u"                     AND VVC.VEICULO = FMV.VEICULO ", par.LinhasExcluidas,
         u"                  )) AS V ");
  }
  Mais(t, u" where FMC.EMPRESA = FMV.EMPRESA ", u"   and FMC.REVENDA = FMV.REVENDA ",
       u"   and FMC.NUMERO_NOTA_FISCAL = FMV.NUMERO_NOTA_FISCAL ",
       u"   and FMC.SERIE_NOTA_FISCAL = FMV.SERIE_NOTA_FISCAL ",
       u"   and FMC.TIPO_TRANSACAO = FMV.TIPO_TRANSACAO ", u"   and FMC.CONTADOR = FMV.CONTADOR ",
       u"   and FMC.TIPO_TRANSACAO = TT.TIPO_TRANSACAO ", u"   and FMC.STATUS = ", u"'F' ");
  // In this branch the key filter comes before the type conditions and the period after them,
  // while the parts branch has the period first. The order changes nothing in the rows but is part
  // of the text that must match.
  FiltroEmpresaRevenda(par, t, kFmcOrigem2, kFmc2);
  Mais(t, u"   and ((TT.TIPO = 'S' ", u"         and TT.SUBTIPO_TRANSACAO = 'N') ");
  if (!par.Transacoes.empty()) {
    Mais(t, u"         or ", u"        (TT.TIPO_TRANSACAO in (", par.Transacoes, u")))");
  } else {
    Mais(t, u"        or ", u"       (TT.TIPO = 'E' ",
         u"        and TT.SUBTIPO_TRANSACAO = 'D' and coalesce(TT.COD_FIN_NFE,'D') = 'D')) ");
  }
  FiltroPeriodo(par, t, kPeriodoFmc);
  FiltroDepartamento(par, t, kFmcOrigem3, kFmc3);
  Mais(t, u" group by ORIGEM, FMC.EMPRESA, FMC.REVENDA, DTA_ENTRADA_SAIDA, TIPO ");
  // The column is selected without an aggregate, so it has to be grouped by as well. The comma is
  // at the front because the group by is already complete without it.
  if (par.Separa_Val_Industrializacao) Mais(t, u", FMC.TIPO_INDUSTRIALIZACAO ");
}

// Reads VEI_VEICULO alone, with no invoice tables, so type is a constant 'S' and the deduction a
// constant 0. Company and branch come from EmpresaPadrao and RevendaPadrao; the EmpresaRevenda
// list, the teams and the transactions have no effect here.
void MontarRamoVendaDireta(const P& par, std::u16string& t) {
  static constexpr std::u16string_view kColunas[] = {u"VEI.EMPRESA", u"VEI.REVENDA_ORIGEM",
                                                     u"VEI.DEPARTAMENTO"};
  Mais(t, u" union ", u" select cast('V' as varchar(1)) ORIGEM, ", u"        VEI.EMPRESA, ",
       u"        VEI.REVENDA_ORIGEM, ", u"        VEI.DTA_VENDA DTA_ENTRADA_SAIDA, ",
       u"        cast('S' as VarChar(1)) TIPO, ");
  // Nothing to show in this branch, but the place must be filled or the later columns of the union
  // would shift by one.
  if (par.Separa_Val_Industrializacao) Mais(t, u"        null TIPO_INDUSTRIALIZACAO, ");
  Mais(t, u"        count (VEICULO) NUMERO_NOTAS, ",
       u"        sum (VEI.VAL_PRESENTE_VENDA) VALOR_VENDA, ",
       u"        CAST (0 AS NUMERIC(17,2)) VAL_DEDUCAO ", u" from   VEI_VEICULO VEI ",
       u" where  VEI.EMPRESA = ");
  t += IntToStr(par.EmpresaPadrao);
  Mais(t, u" and    VEI.REVENDA_ORIGEM = ");
  t += IntToStr(par.RevendaPadrao);
  Mais(t, u" and    VEI.DTA_NOTIFICACAO_CREDITO IS NOT NULL ");
  FiltroPeriodo(par, t,
                {u"   and ((VEI.DTA_VENDA between ", u"    or (VEI.DTA_VENDA between ",
                 u" and    VEI.DTA_VENDA between "});
  if (!par.Departamento.empty()) {
    Mais(t, u" and ");
    t += MontarFiltroChavesIngenuo(kColunas, par.Departamento);
  }
  Mais(t, u" group by VEI.EMPRESA, VEI.REVENDA_ORIGEM, VEI.DTA_VENDA");
}

// The sale value is built inside a parenthesis that stays open over two optional pieces. With a
// total of 1000, a discount of 100, a franchise discount of 50 and 40 in the three taxes below, it
// is 910 when both pieces are written and 900 when neither is.
void MontarRamoServicos(const P& par, std::u16string& t) {
  Mais(t, u" union ", u" select cast('S' as varchar(1)) ORIGEM, ", u"        FMC.EMPRESA, ",
       u"        FMC.REVENDA, ", u"        FMC.DTA_ENTRADA_SAIDA, ", u"        TT.TIPO, ");
  if (par.Separa_Val_Industrializacao) Mais(t, u" FMC.TIPO_INDUSTRIALIZACAO, ");
  Mais(t, u"        Count(DISTINCT FMC.NUMERO_NOTA_FISCAL) NUMERO_NOTAS, ",
       u"        ((sum(FMS.VAL_NOTA_TOTAL) - sum(coalesce(FMS.VAL_DESCONTO,0)))  ");
  if (par.Nao_Subtrair_Franquia) {
    Mais(t, u"  +      sum(coalesce(FMS.VAL_DESCONTO_FRANQUIA,0))   ");
  }
  // The flag works in reverse: the subtraction is written when SomarPCC_Servicos is false, and
  // leaving the piece out keeps those amounts in the sale value.
  if (!par.SomarPCC_Servicos) {
    Mais(t, u"     -   (sum(coalesce(FMS.VAL_CSLL,0)) + ",
         u"          sum(coalesce(FMS.VAL_PIS_SUBTRIBUTARIA,0)) + ",
         u"          sum(coalesce(FMS.VAL_COFINS_SUBTRIBUTARIA,0))) ");
  }
  Mais(t, u"         ) VALOR_VENDA, ",
       u"         (sum(coalesce(FMS.VAL_ISSQN,0)) + sum(coalesce(FMS.VAL_PIS,0)) + ",
       u"         sum(coalesce(FMS.VAL_COFINS,0)) + sum(coalesce(FMS.VAL_ICMS,0)))");
  if (par.Nao_Subtrair_Franquia) DeducaoFranquia(t);
  Mais(t, u"         VAL_DEDUCAO ", u" from  FAT_MOVIMENTO_SERVICO FMS, ",
       u"       FAT_MOVIMENTO_CAPA FMC  ");
  JuncaoTimeVenda(par, t);
  Mais(t, u"       ,FAT_TIPO_TRANSACAO TT ", u" where FMC.EMPRESA = FMS.EMPRESA ",
       u"   and FMC.REVENDA = FMS.REVENDA ",
       u"   and FMC.NUMERO_NOTA_FISCAL = FMS.NUMERO_NOTA_FISCAL ",
       u"   and FMC.SERIE_NOTA_FISCAL = FMS.SERIE_NOTA_FISCAL ",
       u"   and FMC.TIPO_TRANSACAO = FMS.TIPO_TRANSACAO ", u"   and FMC.CONTADOR = FMS.CONTADOR ",
       u"   and FMC.TIPO_TRANSACAO = TT.TIPO_TRANSACAO ", u"   and FMC.STATUS = ", u"'F'");
  // The notes left out here are of the TIPO_OS that DeducaoFranquia totals, and the same flag
  // controls both, so their taxes enter through that subselect and not through rows of their own.
  if (par.Nao_Subtrair_Franquia) Mais(t, u" and FMC.TIPO_OS <> 'F'");
  // Unlike in the parts and vehicle branches, Transacoes is not consulted: sales and returns are
  // picked by type and subtype alone.
  Mais(t, u"   and ((TT.TIPO = ", u"'S'", u"   and  TT.SUBTIPO_TRANSACAO = ", u"'N'", u")",
       u"   or  (TT.TIPO = ", u"'E'", u"   and  TT.SUBTIPO_TRANSACAO = ", u"'D'",
       u" and coalesce(TT.COD_FIN_NFE,'D') = 'D'))");
  FiltroPeriodo(par, t,
                {u"   and ((DTA_ENTRADA_SAIDA between ", u"    or (DTA_ENTRADA_SAIDA between ",
                 u"   and  DTA_ENTRADA_SAIDA between "});
  FiltroEmpresaRevenda(par, t, kFmcOrigem2, kFmc2);
  FiltroDepartamento(par, t, kFmcOrigem3, kFmc3);
  if (par.Separa_Val_Industrializacao) {
    Mais(t, u" and FMC.TIPO_INDUSTRIALIZACAO is null");
  }
  Mais(t, u" group by ORIGEM, FMC.EMPRESA, FMC.REVENDA, DTA_ENTRADA_SAIDA, TIPO ");
  if (par.Separa_Val_Industrializacao) Mais(t, u", FMC.TIPO_INDUSTRIALIZACAO ");
}

// Takes its rows from service orders, not invoices: orders are counted by NRO_OS and the date is
// DTA_FIM_INTERNO under the common alias. A service of 50 done twice with a discount of 10 adds 90
// to the sale value, and the deduction is a constant 0.
void MontarRamoVendasInternas(const P& par, std::u16string& t) {
  Mais(t, u" union ", u" Select cast('S' as varchar(1)) ORIGEM,", u"        SOS.EMPRESA, ",
       u"        SOS.REVENDA, ", u"        OS.DTA_FIM_INTERNO DTA_ENTRADA_SAIDA, ",
       u"        cast('S' as varchar(1)) TIPO,");
  if (par.Separa_Val_Industrializacao) {
    Mais(t, u" max((Select TIPO_INDUSTRIALIZACAO from OFI_CATEGORIA_OS ",
         u"       where EMPRESA = OS.EMPRESA", u"         and REVENDA = OS.REVENDA",
         u"         and CATEGORIA_OS = OS.CATEGORIA_OS)) TIPO_INDUSTRIALIZACAO,");
  }
  Mais(
      t, u"        Count(DISTINCT OS.NRO_OS)  NUMERO_NOTAS, ",
      u"        sum((sos.val_servico * sos.quantidade) - coalesce(sos.val_desconto,0)) VALOR_VENDA,",
      u"        CAST (0 AS NUMERIC(17,2)) VAL_DEDUCAO ", u" from   ofi_servico_os sos, ",
      u"        ofi_tipo_servico ts, ", u"        ofi_servico serv, ",
      u"        ofi_ordem_servico os, ", u"        ofi_atendimento ate ");
  JuncaoTimeVendaAtendimento(par, t);
  Mais(t, u" where  sos.situacao = 'N'", u" and    os.empresa = sos.empresa",
       u" and    os.revenda = sos.revenda", u" and    os.nro_os = sos.nro_os");
  FiltroPeriodo(par, t,
                {u" and ((os.dta_fim_interno between ", u"  or (os.dta_fim_interno between ",
                 u" and    os.dta_fim_interno between "});
  Mais(t, u" and    os.situacao_os <> 7", u" and    ate.empresa = os.empresa",
       u" and    ate.revenda = os.revenda", u" and    ate.contato = os.contato",
       u" and    ts.empresa = sos.empresa", u" and    ts.revenda = sos.revenda",
       u" and    ts.tipo_servico = sos.tipo_servico", u" and    ts.tipo_servico_os = 'I'",
       u" and    serv.empresa = sos.empresa", u" and    serv.servico = sos.servico");
  if (!par.EmpresaRevenda.empty()) {
    // With ConsiderarRevenda set, the keys are compared with the default branch (PADRAO = 'S') of
    // the user of the attendance, not with the branch of the order. The exists and its inner
    // parenthesis are both closed after the filter.
    if (par.ConsiderarRevenda != 0) {
      static constexpr std::u16string_view kColunas[] = {u"GUR.EMPRESA", u"GUR.REVENDA"};
      Mais(t, u"   and exists (select GUR.USUARIO ",
           u"                      from   GER_USUARIO_REVENDA GUR ",
           u"                      where  GUR.PADRAO = 'S'", u"   and ( ");
      t += MontarFiltroChavesIngenuo(kColunas, par.EmpresaRevenda);
      Mais(t, u")", u"                      and    GUR.USUARIO = ATE.USUARIO )");
    } else {
      static constexpr std::u16string_view kColunas[] = {u"SOS.EMPRESA", u"SOS.REVENDA"};
      Mais(t, u" and ( ");
      t += MontarFiltroChavesIngenuo(kColunas, par.EmpresaRevenda);
      Mais(t, u")");
    }
  }
  // The department columns are those of the attendance whatever ConsiderarRevenda says, unlike the
  // key filter above.
  if (!par.Departamento.empty()) {
    static constexpr std::u16string_view kColunas[] = {u"ATE.EMPRESA", u"ATE.REVENDA",
                                                       u"ATE.DEPARTAMENTO"};
    Mais(t, u" and ");
    t += MontarFiltroChavesIngenuo(kColunas, par.Departamento);
  }
  // Repeats the category lookup of the select list as a condition, because an alias for an
  // aggregate cannot be tested in the where clause.
  if (par.Separa_Val_Industrializacao) {
    Mais(t, u" and exists (Select TIPO_INDUSTRIALIZACAO from OFI_CATEGORIA_OS ",
         u"              where EMPRESA = OS.EMPRESA", u"                and REVENDA = OS.REVENDA",
         u"                and CATEGORIA_OS = OS.CATEGORIA_OS",
         u"                and TIPO_INDUSTRIALIZACAO is null)");
  }
  Mais(t, u" group by ORIGEM, SOS.EMPRESA, SOS.REVENDA, DTA_FIM_INTERNO ");
}

// The three selects over FAT_MOVIMENTO_DESC_LIVRE share one builder; this value picks the points
// where they differ.
enum class DescLivre { OutrosServicos, RevisaoHonda, Devolucao };

// RevisaoHonda writes origin 'S' and the other two 'L'. Devolucao asks for type 'E' and subtype
// 'D', the others for 'S' and 'N'. A change to a piece with no test on `ramo` reaches all three
// selects.
void MontarRamoDescLivre(const P& par, std::u16string& t, DescLivre ramo) {
  const bool devolucao = ramo == DescLivre::Devolucao;
  Mais(t, u" union ",
       ramo == DescLivre::RevisaoHonda ? u" select cast('S' as varchar(1)) ORIGEM, "
                                       : u" select cast('L' as varchar(1)) ORIGEM, ",
       u"        FMC.EMPRESA, ", u"        FMC.REVENDA, ", u"        FMC.DTA_ENTRADA_SAIDA, ",
       u"        TT.TIPO, ");
  if (par.Separa_Val_Industrializacao) Mais(t, u" FMC.TIPO_INDUSTRIALIZACAO,");
  Mais(t, u"        Count(DISTINCT FMC.NUMERO_NOTA_FISCAL) NUMERO_NOTAS, ");
  // Only this kind adds the other charges to the sale value. An item total of 100, charges of 20
  // and a discount of 15 give 105 here and 85 in the other two.
  if (ramo == DescLivre::OutrosServicos) {
    Mais(t, u"        (sum(coalesce(FML.VAL_TOTAL_NOTA_ITEM,0)) + ",
         u"         sum(coalesce(FML.VAL_ICMS_RETIDO,0)) + ",
         u"         sum(coalesce(FML.VAL_FRETE,0)) + ", u"         sum(coalesce(FML.VAL_IPI,0)) + ",
         u"         sum(coalesce(FML.VAL_EMBALAGEM,0)) - ",
         u"         sum(coalesce(FML.VAL_DESCONTO,0))) VALOR_VENDA, ");
  } else {
    Mais(
        t,
        u"        (sum(FML.VAL_TOTAL_NOTA_ITEM) - sum(coalesce(FML.VAL_DESCONTO,0))) VALOR_VENDA, ");
  }
  Mais(t, u"        (sum(coalesce(FML.VAL_ISSQN,0)) + sum(coalesce(FML.VAL_PIS,0)) + ",
       u"         sum(coalesce(FML.VAL_COFINS,0)) + sum(coalesce(FML.VAL_ICMS,0))) VAL_DEDUCAO ",
       u" from  FAT_MOVIMENTO_DESC_LIVRE FML, ", u"       FAT_MOVIMENTO_CAPA FMC  ");
  JuncaoTimeVenda(par, t);
  Mais(t, u"       ,FAT_TIPO_TRANSACAO TT ", u" where FMC.EMPRESA = FML.EMPRESA ",
       u"   and FMC.REVENDA = FML.REVENDA ",
       u"   and FMC.NUMERO_NOTA_FISCAL = FML.NUMERO_NOTA_FISCAL ",
       u"   and FMC.SERIE_NOTA_FISCAL = FML.SERIE_NOTA_FISCAL ",
       u"   and FMC.TIPO_TRANSACAO = FML.TIPO_TRANSACAO ", u"   and FMC.CONTADOR = FML.CONTADOR ",
       u"   and FMC.TIPO_TRANSACAO = TT.TIPO_TRANSACAO ", u"   and FMC.STATUS = ", u"'F'",
       u"   and TT.TIPO = ", devolucao ? u"'E'" : u"'S'", u"   and TT.SUBTIPO_TRANSACAO = ",
       devolucao ? u"'D'" : u"'N'");
  FiltroPeriodo(par, t,
                {u"   and ((DTA_ENTRADA_SAIDA between ", u"    or (DTA_ENTRADA_SAIDA between ",
                 u"   and DTA_ENTRADA_SAIDA between "});
  FiltroEmpresaRevenda(par, t, kFmcOrigem2, kFmc2);
  FiltroDepartamento(par, t, kFmcOrigem3, kFmc3);
  // RevisaoHonda uses the same list as OutrosServicos; only returns have their own. An empty list
  // writes no condition.
  std::u16string_view transacoes =
      devolucao ? par.Transacao_DescLivreDevolucao : par.Transacao_DescLivre;
  if (!transacoes.empty()) {
    Mais(t, u"   and FML.TIPO_TRANSACAO in (", transacoes, u")");
  }
  // The two conditions are opposites, so with nf_honda on a note linked to a service order by
  // CONTATO_NFREVISAO_HONDA falls in the RevisaoHonda select and not in OutrosServicos. With
  // nf_honda off, Compor leaves out the first select and the second takes the notes without this
  // test.
  if (ramo == DescLivre::RevisaoHonda || (ramo == DescLivre::OutrosServicos && par.nf_honda)) {
    Mais(t, u"   and  (SELECT COUNT(*)  ", u"             FROM OFI_ORDEM_SERVICO    ",
         u"            WHERE EMPRESA = FMC.EMPRESA   ",
         u"              AND REVENDA = FMC.REVENDA     ",
         ramo == DescLivre::RevisaoHonda
             ? u"              AND CONTATO_NFREVISAO_HONDA = FMC.CONTATO)    > 0  "
             : u"              AND CONTATO_NFREVISAO_HONDA = FMC.CONTATO)    = 0  ");
  }
  Mais(t, u" group by ORIGEM, FMC.EMPRESA, FMC.REVENDA, DTA_ENTRADA_SAIDA, TT.TIPO ");
  if (par.Separa_Val_Industrializacao) Mais(t, u", FMC.TIPO_INDUSTRIALIZACAO ");
}

void MontarRamoOutrosServicos(const P& par, std::u16string& t) {
  MontarRamoDescLivre(par, t, DescLivre::OutrosServicos);
}
void MontarRamoRevisaoHonda(const P& par, std::u16string& t) {
  MontarRamoDescLivre(par, t, DescLivre::RevisaoHonda);
}
void MontarRamoDevolucaoOutrosServicos(const P& par, std::u16string& t) {
  MontarRamoDescLivre(par, t, DescLivre::Devolucao);
}

// The parts branch must run first, as the others begin with " union ". Parts, vehicles and
// services are always written; the rest depend on their flags. The order of the calls is part of
// the text compared with the library.
void Compor(const P& par, std::u16string& t) {
  // VendasInternas acts twice: it admits subtype 'I' in the parts branch here and adds a select of
  // its own below. The view points to a literal, so it stays valid through the calls.
  const std::u16string_view subtipos_venda = par.VendasInternas ? u"'N','I'" : u"'N'";
  MontarRamoPecas(par, subtipos_venda, t);
  MontarRamoVeiculos(par, t);
  if (par.VendaDireta) MontarRamoVendaDireta(par, t);
  MontarRamoServicos(par, t);
  if (par.VendasInternas) MontarRamoVendasInternas(par, t);
  if (par.OutrosServicos) MontarRamoOutrosServicos(par, t);
  if (par.nf_honda) MontarRamoRevisaoHonda(par, t);
  if (par.OutrosServicosDevolucao) MontarRamoDevolucaoOutrosServicos(par, t);
}

}  // namespace

// The builders only append to the one text and keep nothing between calls, so equal parameters
// give equal texts.
std::u16string ComporConsultaIngenua(const TConsultaGeralPar& par) {
  std::u16string texto;
  Compor(par, texto);
  return texto;
}

}  // namespace qvconsulta::bancada
