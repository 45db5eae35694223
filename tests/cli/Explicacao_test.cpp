// What the tool says of a mapping that stopped, beside the query and in a
// refusal's report.
#include "Explicacao.h"

#include <gtest/gtest.h>

#include <string>

#include "qvconsulta/interno/Codificacao.h"

namespace qvconsulta::ferramenta {
namespace {

// Every field given, in order: the mapping reads them all.
constexpr std::string_view kCompleto =
    R"({"ConsiderarRevenda":0,"EmpresaPadrao":1,"RevendaPadrao":1,"VendasInternas":true,)"
    R"("Separa_Val_Industrializacao":false,"nf_honda":true,"Nao_Subtrair_Franquia":false,)"
    R"("SomarPCC_Servicos":true,"VendaDireta":true,"OutrosServicos":true,)"
    R"("OutrosServicosDevolucao":true,"EmpresaRevenda":"1.1,1.2","Transacoes":"21, 22, 35",)"
    R"("BancoDados":"ORACLE","LinhasExcluidas":"","DeducoesVeiculos":"FMV.VAL_CUSTO",)"
    R"("Departamento":"","Times":"","Transacao_DescLivre":"51","Transacao_DescLivreDevolucao":"61",)"
    R"("Periodo":"'2024-03-01' and '2024-03-31'","Periodo2":"","Periodo3":""})";

// kCompleto with the member `campo` given `valor` instead.
std::u16string Com(std::string_view campo, std::string_view valor) {
  std::string texto(kCompleto);
  const std::size_t inicio = texto.find("\"" + std::string(campo) + "\":") + campo.size() + 3;
  const std::size_t fim =
      texto.find_first_of(",}", texto[inicio] == '"' ? texto.find('"', inicio + 1) : inicio);
  texto.replace(inicio, fim - inicio, valor);
  std::size_t posicao = 0;
  return *detalhe::DeUtf8(texto, posicao);
}

TEST(CamposNaoLidos, NamesTheFieldsNeverReadThatTheRefusalIsAbout) {
  struct Caso {
    std::u16string texto;
    const char* esperado;
  };
  const Caso casos[] = {
      {Com("ConsiderarRevenda", "0"), ""},
      // A stop before BancoDados leaves the vehicle deduction and the period
      // empty: both findings predict the refusal.
      {Com("VendaDireta", "\"sim\""),
       "the mapping stopped at VendaDireta, field 9: DeducoesVeiculos, Periodo and 12 more "
       "fields were never read"},
      {u"{}",
       "the mapping stopped at ConsiderarRevenda, field 1: DeducoesVeiculos, Periodo and 20 more "
       "fields were never read"},
      {Com("DeducoesVeiculos", "{}"),
       "the mapping stopped at DeducoesVeiculos, field 16: Periodo and 6 more fields were never "
       "read"},
      {Com("Transacao_DescLivreDevolucao", "[]"),
       "the mapping stopped at Transacao_DescLivreDevolucao, field 20: Periodo and 2 more fields "
       "were never read"},
      // From the period on, nothing the refusal is about is left unread.
      {Com("Periodo", "{}"),
       "the mapping stopped at Periodo, field 21: the 2 fields after it were "
       "never read"},
      {Com("Periodo2", "[]"),
       "the mapping stopped at Periodo2, field 22: the field after it was never read"},
      {Com("Periodo3", "[]"),
       "the mapping stopped at Periodo3, field 23, the last: every field before it was read"},
      // No object: no field is read.
      {u"[1]",
       "the text is a JSON array, not an object: DeducoesVeiculos, Periodo and 21 more fields "
       "were never read"},
      {u"{\"ConsiderarRevenda\": 1,",
       "the text is no JSON: DeducoesVeiculos, Periodo and 21 more "
       "fields were never read"},
      {u"null",
       "the text is JSON null: DeducoesVeiculos, Periodo and 21 more fields were never "
       "read"},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(CamposNaoLidos(DiagnosticarParametros(c.texto)), c.esperado)
        << detalhe::ParaUtf8(c.texto);
  }
}

// What --branch takes: each branch by its routine and by its letter (with
// the flag that adds it), each name for one branch only.
TEST(LerRamo, TakesEachBranchsRoutineAndShortNameAndNothingElse) {
  for (const DescritorRamo& d : kRamos) {
    EXPECT_EQ(LerRamo(detalhe::ParaUtf8(d.rotina)), d.ramo);
    EXPECT_EQ(LerRamo(NomeCurtoRamo(d.ramo)), d.ramo) << NomeCurtoRamo(d.ramo);
  }
  EXPECT_EQ(NomeCurtoRamo(Ramo::Pecas), "P");
  EXPECT_EQ(NomeCurtoRamo(Ramo::RevisaoHonda), "S+nf_honda");
  for (const char* outro : {"", "L", "p", "montarramopecas", "V+", "S+VendaDireta", "Pecas"}) {
    EXPECT_EQ(LerRamo(outro), std::nullopt) << outro;
  }
}

// The fields of a refused branch: where their values stand in it, those a
// finding is about first; a member in another letter case is no finding
// about the value.
TEST(CamposNoRamo, PutsTheFieldsFindingsAreAboutFirst) {
  struct Caso {
    std::u16string texto;
    Ramo ramo;
    const char* esperado;
  };
  const Caso casos[] = {
      {Com("DeducoesVeiculos", "\"\""), Ramo::Veiculos,
       "fields in it: DeducoesVeiculos (DeducoesVeiculosVazia), EmpresaRevenda, Transacoes, "
       "Periodo"},
      {Com("EmpresaRevenda", "\"1.,\""), Ramo::Pecas,
       "fields in it: EmpresaRevenda (ItemVazio), Periodo, Transacoes"},
      {Com("Periodo", "\"\""), Ramo::VendaDireta,
       "fields in it: Periodo (PeriodoVazio), EmpresaPadrao, RevendaPadrao"},
      {u"{\"periodo\": \"x\"}", Ramo::Servicos, "fields in it: Periodo (PeriodoVazio)"},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(LinhaCamposNoRamo(CamposNoRamo(DiagnosticarParametros(c.texto), c.ramo)), c.esperado)
        << detalhe::ParaUtf8(c.texto);
  }
  EXPECT_EQ(LinhaCamposNoRamo({}), "no field's value stands in it");
}

}  // namespace
}  // namespace qvconsulta::ferramenta
