#include "parametros_teste.h"

#include <type_traits>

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
  const std::u16string equivalentes = DeducoesEquivalentes(par.LinhasExcluidas);
  VisitarCampos(par, [&](std::u16string_view nome, const auto& valor) {
    const std::string campo = detalhe::ParaUtf8(nome);
    using V = std::decay_t<decltype(valor)>;
    if constexpr (std::is_same_v<V, bool>) {
      if (valor) texto += campo + " ";
    } else if constexpr (std::is_same_v<V, std::int32_t>) {
      if (valor != 0) texto += campo + "=" + std::to_string(valor) + " ";
    } else if (nome == u"DeducoesVeiculos" && valor == equivalentes) {
      texto += campo + "=<as the DB2 form> ";
    } else if (!valor.empty()) {
      texto += campo + "=[" + detalhe::ParaUtf8(valor) + "] ";
    }
  });
  if (!texto.empty()) texto.pop_back();
  return texto;
}

std::string Sql(const TConsultaGeralPar& par) { return detalhe::ParaUtf8(ComporConsulta(par)); }

}  // namespace qvconsulta::teste
