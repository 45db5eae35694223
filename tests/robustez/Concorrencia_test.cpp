// Many threads at once, through the core and through the export: every
// result equals the one a single thread gets, and afterwards the shared
// parameter texts hold their counts and nothing is left allocated.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "Hospedeiro.h"
#include "qvconsulta/interno/ValoresJson.h"
#include "qvconsulta/qvconsulta.h"
#include "support/Golden.h"

namespace {

using namespace hospedeiro;

constexpr int kThreads = 16;
// 10^5 calls in all; unoptimised builds (the sanitizer runs) make a tenth.
#ifdef __OPTIMIZE__
constexpr int kChamadas = 100000;
#else
constexpr int kChamadas = 10000;
#endif

// The reference count of a text that other threads count at the same time:
// the host reads and changes it only atomically too.
std::atomic_ref<std::int32_t> ContagemCompartilhada(char16_t* texto) {
  return std::atomic_ref<std::int32_t>(
      *reinterpret_cast<std::int32_t*>(reinterpret_cast<char*>(texto) - 8));
}

// The golden parameter texts and some hostile ones, short and long.
std::vector<std::u16string> Textos() {
  std::vector<std::u16string> textos;
  for (const qvconsulta::teste::CasoGolden& caso :
       qvconsulta::teste::CasosGolden(QVCONSULTA_GOLDEN_DIR)) {
    textos.push_back(U16(caso.json));
  }
  std::u16string chaves;
  for (int i = 0; i < 500; ++i) chaves += u"1.2, \"3\"\".4\" ";
  textos.push_back(u"");
  textos.push_back(u"not json");
  textos.push_back(std::u16string(1000, u'[') + u"{}");
  textos.push_back(u"{\"ConsiderarRevenda\": 1, \"EmpresaPadrao\": \"\\ud800\"}");
  textos.push_back(
      u"{\"ConsiderarRevenda\":0,\"EmpresaPadrao\":-2147483648,\"RevendaPadrao\":"
      u"18446744073709551615,\"VendasInternas\":1,\"Separa_Val_Industrializacao\":0,"
      u"\"nf_honda\":1,\"Nao_Subtrair_Franquia\":1,\"SomarPCC_Servicos\":0,"
      u"\"VendaDireta\":1,\"OutrosServicos\":1,\"OutrosServicosDevolucao\":1,"
      u"\"EmpresaRevenda\":\"" +
      chaves +
      u"\",\"Times\":\"\xD800.\u0301\\u0000\","
      u"\"Periodo\":\"\\t\xDC00\"}");
  return textos;
}

TEST(Concorrencia, SixteenThreadsThroughTheCoreGetWhatOneThreadGets) {
  const std::vector<std::u16string> textos = Textos();
  std::vector<std::u16string> esperados;
  for (const std::u16string& t : textos) esperados.push_back(qvconsulta::ConsultaExecutivaGeral(t));
  std::atomic<int> erradas{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kChamadas / kThreads / 10; ++i) {
        const std::size_t n = static_cast<std::size_t>(i * 7 + t) % textos.size();
        if (qvconsulta::ConsultaExecutivaGeral(textos[n]) != esperados[n]) ++erradas;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(erradas.load(), 0);
  EXPECT_EQ(qvconsulta::detalhe::ValoresJsonVivos(), 0);
}

TEST(Concorrencia, SixteenThreadsThroughTheExportShareConstantAndCountedTexts) {
  const Biblioteca borlndmm(QVCONSULTA_BORLNDMM);
  ASSERT_TRUE(borlndmm.Carregada()) << borlndmm.Erro();
  const Borlndmm mm(borlndmm);
  ASSERT_TRUE(mm.Completo());
  const Biblioteca modulo(QVCONSULTA_MODULO);
  ASSERT_TRUE(modulo.Carregada()) << modulo.Erro();
  const auto exportada = reinterpret_cast<Exportada>(modulo.Procurar("DLLConsultaExecutivaGeral"));
  ASSERT_NE(exportada, nullptr);
  const long vivos = mm.BlocosVivos();

  // Each text once as a constant of the host and once as a counted block,
  // both shared by every thread; what one thread gets is the reference.
  const std::vector<std::u16string> textos = Textos();
  std::vector<TextoProprio> constantes;
  std::vector<char16_t*> contados;
  std::vector<std::u16string> esperados;
  for (const std::u16string& t : textos) {
    constantes.emplace_back(t);
    contados.push_back(NovoTexto(mm, t));
    char16_t* r = nullptr;
    ASSERT_FALSE(Chamar(exportada, &r, contados.back()).houve);
    esperados.emplace_back(Vista(r));
    Soltar(mm, r);
  }

  std::atomic<int> erradas{0}, falhas{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      char16_t* r = nullptr;
      for (int i = 0; i < kChamadas / kThreads; ++i) {
        const std::size_t n = static_cast<std::size_t>(i * 7 + t) % textos.size();
        const bool constante = (i + t) % 2 == 0;
        char16_t* contado = contados[n];
        // Now and then this thread holds a reference of its own meanwhile
        // (never the last one: the test holds that).
        const bool segurar = i % 5 == 0 && contado != nullptr;
        if (segurar) ContagemCompartilhada(contado).fetch_add(1);
        if (Chamar(exportada, &r, constante ? constantes[n].Caracteres() : contado).houve) {
          ++falhas;
        } else if (Vista(r) != esperados[n]) {
          ++erradas;
        }
        if (segurar) ContagemCompartilhada(contado).fetch_sub(1);
        // Mostly the next call releases the old result; sometimes the host does.
        if (i % 3 == 0) {
          Soltar(mm, r);
          r = nullptr;
        }
      }
      Soltar(mm, r);
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(falhas.load(), 0);
  EXPECT_EQ(erradas.load(), 0);
  for (std::size_t n = 0; n < textos.size(); ++n) {
    if (!textos[n].empty()) {
      EXPECT_EQ(Contagem(contados[n]), 1);
      EXPECT_EQ(Contagem(constantes[n].Caracteres()), -1);
    }
    Soltar(mm, contados[n]);
  }
  EXPECT_EQ(mm.BlocosVivos(), vivos);
}

}  // namespace
