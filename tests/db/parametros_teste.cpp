#include "parametros_teste.h"

#include "qvconsulta/interno/Codificacao.h"
#include "qvconsulta/uConsulta.h"

namespace qvconsulta::teste {

std::u16string DeducoesEquivalentes(std::u16string_view linhas_excluidas) {
  std::u16string expressao =
      u"coalesce(sum((select sum(case VFL.CUSTO_TOTAL when '+' then VVC.VAL_PRESENTE"
      u" when '-' then -VVC.VAL_PRESENTE else 0 end)"
      u" from VEI_VEICULO_CUSTEIO VVC, VEI_FORMULA_LINHA VFL"
      u" where VVC.EMPRESA = VFL.EMPRESA and VVC.FORMULA = VFL.FORMULA"
      u" and VVC.LINHA_FORMULA = VFL.LINHA_FORMULA and VFL.STATUS = 'A'"
      u" and VVC.EMPRESA = FMV.EMPRESA and VVC.VEICULO = FMV.VEICULO";
  expressao += linhas_excluidas;
  expressao += u")),0)";
  return expressao;
}

TConsultaGeralPar ParametrosBase() {
  TConsultaGeralPar par;
  par.EmpresaPadrao = 1;
  par.RevendaPadrao = 1;
  par.Periodo = kSemana;
  par.LinhasExcluidas = kSemLinhaRevisao;
  par.DeducoesVeiculos = DeducoesEquivalentes(kSemLinhaRevisao);
  return par;
}

TConsultaGeralPar NaFormaDB2(TConsultaGeralPar par) {
  par.BancoDados = u"DB2";
  return par;
}

std::string Descrever(const TConsultaGeralPar& par) {
  std::string texto;
  auto inteiro = [&](const char* nome, std::int32_t valor) {
    if (valor != 0) texto += std::string(nome) + "=" + std::to_string(valor) + " ";
  };
  auto logico = [&](const char* nome, bool valor) {
    if (valor) texto += std::string(nome) + " ";
  };
  auto textual = [&](const char* nome, const std::u16string& valor) {
    if (!valor.empty()) texto += std::string(nome) + "=[" + detalhe::ParaUtf8(valor) + "] ";
  };
  inteiro("ConsiderarRevenda", par.ConsiderarRevenda);
  inteiro("EmpresaPadrao", par.EmpresaPadrao);
  inteiro("RevendaPadrao", par.RevendaPadrao);
  logico("VendasInternas", par.VendasInternas);
  logico("Separa_Val_Industrializacao", par.Separa_Val_Industrializacao);
  logico("nf_honda", par.nf_honda);
  logico("Nao_Subtrair_Franquia", par.Nao_Subtrair_Franquia);
  logico("SomarPCC_Servicos", par.SomarPCC_Servicos);
  logico("VendaDireta", par.VendaDireta);
  logico("OutrosServicos", par.OutrosServicos);
  logico("OutrosServicosDevolucao", par.OutrosServicosDevolucao);
  textual("EmpresaRevenda", par.EmpresaRevenda);
  textual("Transacoes", par.Transacoes);
  textual("BancoDados", par.BancoDados);
  textual("LinhasExcluidas", par.LinhasExcluidas);
  if (par.DeducoesVeiculos == DeducoesEquivalentes(par.LinhasExcluidas)) {
    texto += "DeducoesVeiculos=<as the DB2 form> ";
  } else {
    textual("DeducoesVeiculos", par.DeducoesVeiculos);
  }
  textual("Departamento", par.Departamento);
  textual("Times", par.Times);
  textual("Transacao_DescLivre", par.Transacao_DescLivre);
  textual("Transacao_DescLivreDevolucao", par.Transacao_DescLivreDevolucao);
  textual("Periodo", par.Periodo);
  textual("Periodo2", par.Periodo2);
  textual("Periodo3", par.Periodo3);
  if (!texto.empty()) texto.pop_back();
  return texto;
}

std::string Sql(const TConsultaGeralPar& par) { return detalhe::ParaUtf8(ComporConsulta(par)); }

}  // namespace qvconsulta::teste
