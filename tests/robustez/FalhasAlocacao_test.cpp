// Out of memory inside the core, as SQLite's tests provoke it: the k-th
// allocation of a call is refused, for every k until the call completes,
// once (later allocations succeed) and from then on. Every refusal must reach
// the caller as std::bad_alloc, with nothing left allocated and no JSON value
// alive; once k is past the call's last allocation, the call gives its text.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "Alocacoes.h"
#include "qvconsulta/interno/ValoresJson.h"
#include "qvconsulta/qvconsulta.h"
#include "support/Golden.h"
#include "support/Texto.h"

namespace qvconsulta {
namespace {

using teste::U16;
using teste::U8;

// The golden parameter texts, and texts that take the reader's other paths:
// escapes (copied texts), numbers in string fields, numbers read again from
// strings, deep nesting (the reader's stack grows), a truncated text.
std::vector<std::u16string> Textos() {
  std::vector<std::u16string> textos;
  for (const teste::CasoGolden& caso : teste::CasosGolden(QVCONSULTA_GOLDEN_DIR)) {
    textos.push_back(U16(caso.json));
  }
  textos.push_back(
      u"{\"ConsiderarRevenda\": \"12\", \"EmpresaPadrao\": 2147483648, "
      u"\"RevendaPadrao\": \" 7\", \"VendasInternas\": 1, "
      u"\"Separa_Val_Industrializacao\": true, \"nf_honda\": 1, "
      u"\"Nao_Subtrair_Franquia\": 0, \"SomarPCC_Servicos\": 0, \"VendaDireta\": 1, "
      u"\"OutrosServicos\": 1, \"OutrosServicosDevolucao\": 1, "
      u"\"EmpresaRevenda\": \"\\\"1.2\\\", 3.4 5.6,,\", "
      u"\"Transacoes\": 1.5e300, \"BancoDados\": -12345678901, "
      u"\"Departamento\": \"1.2.\\u0033\", \"Times\": \"1.2.3 \\t4.5.6\", "
      u"\"Periodo\": \"'\\u00e9' and 'b'\", \"Outro\": [[[{\"a\": [1, 2]}]]]}");
  textos.push_back(std::u16string(200, u'[') + u"{\"ConsiderarRevenda\": 1}");
  textos.push_back(u"{\"ConsiderarRevenda\": 1, \"EmpresaPadrao\": \"\\u0031");
  return textos;
}

// `aloca`: the call allocates at least once for every text (a mapping may
// not: short texts are views, and the reader's stack starts in storage of
// its own).
void RecusarCadaAlocacao(const std::function<std::u16string()>& chamada, bool aloca = true) {
  teste::RecusarAlocacao(0, false);
  const std::u16string referencia = chamada();
  for (bool dai_em_diante : {false, true}) {
    SCOPED_TRACE(dai_em_diante ? "refused from the k-th allocation on"
                               : "only the k-th allocation refused");
    for (long k = 1;; ++k) {
      ASSERT_LT(k, 100000) << "the call never completes";
      const long antes = teste::AlocacoesVivas();
      bool concluiu = false, lancou = false, igual = false;
      teste::RecusarAlocacao(k, dai_em_diante);
      try {
        const std::u16string texto = chamada();
        concluiu = true;
        igual = texto == referencia;
      } catch (const std::bad_alloc&) {
        lancou = true;
      }
      const long recusadas = teste::AlocacoesRecusadas();
      teste::RecusarAlocacao(0, false);

      SCOPED_TRACE("k = " + std::to_string(k));
      EXPECT_EQ(teste::AlocacoesVivas(), antes);
      EXPECT_EQ(detalhe::ValoresJsonVivos(), 0);
      if (recusadas == 0) {
        EXPECT_TRUE(concluiu && igual);
        if (aloca) {
          EXPECT_GT(k, 1) << "the call allocates nothing";
        }
        break;
      }
      EXPECT_TRUE(lancou) << "an allocation was refused and the call still returned";
    }
  }
}

TEST(FalhaDeAlocacao, ConsultaExecutivaGeralReleasesEverythingOnEveryRefusal) {
  for (const std::u16string& texto : Textos()) {
    SCOPED_TRACE("text: " + U8(texto.substr(0, 100)));
    RecusarCadaAlocacao([&texto] { return ConsultaExecutivaGeral(texto); });
  }
}

TEST(FalhaDeAlocacao, MappingAndKeyFiltersReleaseEverythingOnEveryRefusal) {
  int com_lista = 0;
  for (const std::u16string& texto : Textos()) {
    SCOPED_TRACE("text: " + U8(texto.substr(0, 100)));
    RecusarCadaAlocacao([&texto] { return TConsultaGeralPar::FromJson(texto).Periodo; }, false);
    const TConsultaGeralPar par = TConsultaGeralPar::FromJson(texto);
    if (par.EmpresaRevenda.empty()) continue;
    ++com_lista;
    RecusarCadaAlocacao([&par] {
      return MontarFiltroChaves({u"FMC.EMPRESA", u"FMC.REVENDA"}, par.EmpresaRevenda);
    });
    RecusarCadaAlocacao([&par] {
      std::u16string itens;
      for (const std::u16string& item : DividirListaChaves(par.EmpresaRevenda)) {
        itens += item + u'\n';
      }
      return itens;
    });
  }
  EXPECT_GT(com_lista, 0) << "no text gave a key list to refuse allocations in";
}

}  // namespace
}  // namespace qvconsulta
