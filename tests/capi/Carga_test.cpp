// The C interface as a host that loads it for each report and unloads it
// after: loaded by file name, called, unloaded, thousands of times over.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "Hospedeiro.h"
#include "qvconsulta/qvconsulta_c.h"
#include "support/Texto.h"

namespace {

using hospedeiro::Biblioteca;
using hospedeiro::ChamarEmFioQueSobreviveADescarga;
using hospedeiro::Fio;
using hospedeiro::MedirRastro;
using hospedeiro::Rastro;

// The entry points' types from the header, their addresses from the loaded
// library: the host links none of it.
using Compor = decltype(&qvconsulta_compor_utf8);
using Liberar = decltype(&qvconsulta_liberar);

// Calls `f` over the text `t`.
int Chamar(Compor f, std::string_view t, char** saida, std::size_t* n) {
  return f(t.data(), t.size(), saida, n);
}

// The calls of the C interface a host makes with a fresh copy of the library:
// in `modulo`, a composition and a diagnosis; what went wrong, or nothing.
std::string Chamadas(const Biblioteca& modulo, const std::string& esperado) {
  const auto compor = reinterpret_cast<Compor>(modulo.Procurar("qvconsulta_compor_utf8"));
  const auto diagnosticar =
      reinterpret_cast<Compor>(modulo.Procurar("qvconsulta_diagnosticar_utf8"));
  const auto liberar = reinterpret_cast<Liberar>(modulo.Procurar("qvconsulta_liberar"));
  if (compor == nullptr || diagnosticar == nullptr || liberar == nullptr) {
    return "an entry point is missing";
  }
  char* sql = nullptr;
  std::size_t n = 0;
  if (Chamar(compor, "{}", &sql, &n) != QVCONSULTA_OK) return "the composition failed";
  const bool igual = std::string(sql, n) == esperado;
  liberar(sql);
  if (!igual) return "the composition gave another query";
  // Not UTF-8: refused, through the library's own error path.
  if (Chamar(compor, "{\"Periodo\": \"\xff\"}", &sql, &n) != QVCONSULTA_UTF8_INVALIDO ||
      sql != nullptr) {
    return "a text that is not UTF-8 was not refused";
  }
  char* json = nullptr;
  if (Chamar(diagnosticar, "{\"Periodo\": 1}", &json, &n) != QVCONSULTA_OK || json == nullptr) {
    return "the diagnosis failed";
  }
  liberar(json);
  return {};
}

// Each kind of cycle in turn: load and unload alone; calls on the loading
// thread; calls on a thread that ends before the unload; calls on a thread
// that ends only after it.
TEST(CargaC, LoadsAndUnloadsAnyNumberOfTimesLeavingNothingBehind) {
  const std::string esperado = qvconsulta::teste::LerArquivo(QVCONSULTA_GOLDEN_DIR "/vazio.sql");
  constexpr int kTipos = 4;
  auto ciclo = [&](int tipo) -> std::string {
    Biblioteca modulo(QVCONSULTA_C);
    if (!modulo.Carregada()) return "the load failed: " + modulo.Erro();
    std::string erro;
    if (tipo == 1) {
      erro = Chamadas(modulo, esperado);
    } else if (tipo == 2) {
      const Fio fio([&] { erro = Chamadas(modulo, esperado); });
    } else if (tipo == 3) {
      ChamarEmFioQueSobreviveADescarga(modulo, [&] { erro = Chamadas(modulo, esperado); });
    }
    return erro;
  };

  // The first loads pay what the loader keeps once.
  for (int i = 0; i < 2 * kTipos; ++i) ASSERT_EQ(ciclo(i % kTipos), "") << "warm-up " << i;
  const Rastro antes = MedirRastro();
  // More cycles than a process has TLS indexes: a library that keeps one per
  // load fails its host before the end.
  constexpr int kCiclos = 1500;
  for (int i = 0; i < kCiclos; ++i) ASSERT_EQ(ciclo(i % kTipos), "") << "cycle " << i;
  const Rastro depois = MedirRastro();
  EXPECT_EQ(depois.tls, antes.tls) << "TLS indexes kept";
  EXPECT_EQ(depois.handle, antes.handle) << "handles kept";
  EXPECT_EQ(depois.memoria, antes.memoria) << "bytes kept";
  EXPECT_FALSE(hospedeiro::EstaCarregada(QVCONSULTA_C));
}

}  // namespace
