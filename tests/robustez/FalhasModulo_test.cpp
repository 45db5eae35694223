// Refused allocations through the export, as a host sees them: for every
// golden parameter set, with the parameter text passed as a constant and as a
// counted block, and with a result variable that holds nothing, a counted
// text or a constant, the k-th allocation of the call is refused for every k
// until the call completes, once and from then on. A failed call leaves the
// variable and the parameter text as they were and nothing allocated; the
// call that completes gives the golden query and releases the old result.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "FalhaAlocacao.h"
#include "Hospedeiro.h"
#include "support/Golden.h"

namespace {

using namespace hospedeiro;

struct Golden {
  std::string nome;
  std::u16string json, sql;
};

// Every golden set, and the fullest with its strings all escaped: the reader
// decodes them into blocks of its own, where the others allocate nothing but
// the result.
std::vector<Golden> Casos() {
  std::vector<Golden> casos;
  for (const qvconsulta::teste::CasoGolden& caso :
       qvconsulta::teste::CasosGolden(QVCONSULTA_GOLDEN_DIR)) {
    casos.push_back({caso.nome, U16(caso.json), U16(caso.sql)});
    if (caso.nome == "completo") {
      casos.push_back({caso.nome + ", escaped", qvconsulta::teste::TudoEscapado(casos.back().json),
                       casos.back().sql});
    }
  }
  return casos;
}

class FalhasNoModulo : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(borlndmm_.Carregada()) << borlndmm_.Erro();
    ASSERT_TRUE(mm_.Completo());
    ASSERT_TRUE(modulo_.Carregada()) << modulo_.Erro();
    exportada_ = reinterpret_cast<Exportada>(modulo_.Procurar("DLLConsultaExecutivaGeral"));
    ASSERT_NE(exportada_, nullptr);
    casos_ = Casos();
    ASSERT_FALSE(casos_.empty());
  }

  // Runs the loop for every case and way of passing texts. `falhar(k, sempre)`
  // arms the refusal (k = 0 disarms it); `vivas()` counts what else the
  // refused allocator holds; `aloca`: every call allocates from it, else
  // some call does.
  template <class Falhar, class Vivas>
  void RecusarCadaAlocacao(Falhar falhar, Vivas vivas, bool aloca) {
    const long blocos_antes = mm_.BlocosVivos();
    long recusadas = 0;
    for (const Golden& caso : casos_) {
      for (const bool constante : {false, true}) {
        for (const int anterior : {0, 1, 2}) {  // null, counted, constant
          for (const bool dai_em_diante : {false, true}) {
            SCOPED_TRACE(caso.nome + (constante ? ", constant" : ", counted") +
                         " parameters, old result " +
                         (anterior == 0   ? "null"
                          : anterior == 1 ? "counted"
                                          : "constant") +
                         (dai_em_diante ? ", refused from the k-th on" : ", k-th refused"));
            Laco(caso, constante, anterior, dai_em_diante, falhar, vivas, aloca, recusadas);
          }
        }
      }
    }
    EXPECT_EQ(mm_.BlocosVivos(), blocos_antes);
    EXPECT_GT(recusadas, 0) << "no call allocated";
  }

  // Adds to `recusadas` the calls that failed before the one that went through.
  template <class Falhar, class Vivas>
  void Laco(const Golden& caso, bool constante, int anterior, bool dai_em_diante, Falhar falhar,
            Vivas vivas, bool aloca, long& recusadas) {
    const TextoProprio parametros_constantes(caso.json);
    char16_t* parametros_contados = constante ? nullptr : NovoTexto(mm_, caso.json);
    const char16_t* parametros =
        constante ? parametros_constantes.Caracteres() : parametros_contados;
    const TextoProprio antigo_constante(u"old constant result");
    char16_t* antigo = anterior == 0   ? nullptr
                       : anterior == 1 ? NovoTexto(mm_, u"old result")
                                       : antigo_constante.Caracteres();
    const std::int32_t contagem_antigo = antigo == nullptr ? 0 : Contagem(antigo);
    const std::int32_t contagem_parametros = Contagem(parametros);
    const long blocos = mm_.BlocosVivos();

    long k = 1;
    for (;; ++k) {
      ASSERT_LT(k, 100000) << "the call never completes";
      SCOPED_TRACE("k = " + std::to_string(k));
      char16_t* r = antigo;
      const long outras = vivas();
      falhar(k, dai_em_diante);
      const Falha f = Chamar(exportada_, &r, parametros);
      falhar(0, false);
      EXPECT_EQ(Contagem(parametros), contagem_parametros);
      if (!f.houve) {
        EXPECT_EQ(Vista(r), caso.sql);
        EXPECT_EQ(Contagem(r), 1);
        // The counted old result went with the call; a constant stays.
        EXPECT_EQ(mm_.BlocosVivos(), blocos + 1 - (anterior == 1 ? 1 : 0));
        if (anterior == 2) {
          EXPECT_EQ(Contagem(antigo), -1);
        }
        Soltar(mm_, r);
        break;
      }
#ifdef _WIN32
      EXPECT_EQ(f.codigo, kCodigoFalha);
#else
      EXPECT_TRUE(f.sem_memoria) << f.mensagem;
#endif
      ASSERT_EQ(r, antigo);
      if (antigo != nullptr) {
        EXPECT_EQ(Contagem(antigo), contagem_antigo);
      }
      EXPECT_EQ(mm_.BlocosVivos(), blocos);
      EXPECT_EQ(vivas(), outras);
    }
    if (aloca) {
      EXPECT_GT(k, 1) << "no allocation was refused";
    }
    Soltar(mm_, parametros_contados);
    recusadas += k - 1;
  }

  Biblioteca borlndmm_{QVCONSULTA_BORLNDMM};
  Borlndmm mm_{borlndmm_};
  Biblioteca modulo_{QVCONSULTA_MODULO};
  Exportada exportada_ = nullptr;
  std::vector<Golden> casos_;
};

TEST_F(FalhasNoModulo, EveryGoldenSetSurvivesEveryRefusedBorlndmmAllocation) {
  RecusarCadaAlocacao([this](long k, bool sempre) { mm_.FalharAlocacao(k, sempre ? 1 : 0); },
                      [] { return 0L; }, true);
}

TEST_F(FalhasNoModulo, EveryGoldenSetSurvivesEveryFailedCoreAllocation) {
#ifdef _WIN32
  GTEST_SKIP() << "the DLL carries its own C++ run-time: its operator new is not the host's";
#else
  // The core may allocate nothing for a text (short texts are views, the
  // reader's stack starts in storage of its own).
  RecusarCadaAlocacao([](long k, bool sempre) { falha_alocacao::Falhar(k, sempre); },
                      [] { return falha_alocacao::Vivas(); }, false);
#endif
}

}  // namespace
