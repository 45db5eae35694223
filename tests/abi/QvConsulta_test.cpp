// The module seen from a host: loaded by file name next to the stand-in
// borlndmm, driven only through its export and borlndmm's entry points.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <thread>
#include <utility>
#include <vector>

#include "FalhaAlocacao.h"
#include "Hospedeiro.h"
#include "support/Golden.h"
#include "support/Tabelas.h"

namespace {

namespace fs = std::filesystem;
using namespace hospedeiro;
namespace teste = qvconsulta::teste;
using qvconsulta::TConsultaGeralPar;

const std::string kGolden = QVCONSULTA_GOLDEN_DIR;

std::u16string Golden(const std::string& caso, const char* extensao) {
  return U16(LerArquivo(kGolden + "/" + caso + extensao));
}

// The origin letters of the branches, in order: each branch's ORIGEM column
// is a one-letter constant.
std::string Origens(std::u16string_view sql) {
  static constexpr std::u16string_view kMarca = u"' as varchar(1)) ORIGEM";
  std::string origens;
  for (auto p = sql.find(kMarca); p != sql.npos; p = sql.find(kMarca, p + 1)) {
    origens += static_cast<char>(sql[p - 1]);
  }
  return origens;
}

TEST(Carga, ModuleDoesNotLoadWithoutBorlndmm) {
  // A copy of the module alone in a folder of its own, borlndmm not loaded.
  ASSERT_FALSE(EstaCarregada(BORLNDMM_STANDIN_FILE));
  // An installed borlndmm (the project's Debian package, a Delphi run-time)
  // is one the loader finds for the copy too.
  const std::string instalado = OndeOSistemaAcha(BORLNDMM_STANDIN_FILE);
  if (!instalado.empty()) {
    GTEST_SKIP() << "the system's loader finds " << instalado
                 << ": no folder here is without a borlndmm";
  }
  const fs::path pasta =
      fs::temp_directory_path() / ("qvconsulta-sozinho-" + std::to_string(std::random_device()()));
  fs::create_directories(pasta);
  const fs::path copia = pasta / fs::path(QVCONSULTA_MODULO_CONSTRUIDO).filename();
  fs::copy_file(QVCONSULTA_MODULO_CONSTRUIDO, copia);
  {
    const Biblioteca sozinho(copia.string(), true);
    EXPECT_FALSE(sozinho.Carregada());
#ifdef _WIN32
    EXPECT_EQ(sozinho.Erro(), "LoadLibrary error 126");  // ERROR_MOD_NOT_FOUND
#else
    EXPECT_NE(sozinho.Erro().find("libborlndmm.so"), std::string::npos) << sozinho.Erro();
#endif
  }
  // Wine may still hold the file of the failed load; the folder is temporary.
  std::error_code ignorado;
  fs::remove_all(pasta, ignorado);
}

class Modulo : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(borlndmm_.Carregada()) << borlndmm_.Erro();
    ASSERT_TRUE(mm_.Completo());
    ASSERT_TRUE(modulo_.Carregada()) << modulo_.Erro();
    exportada_ = reinterpret_cast<Exportada>(modulo_.Procurar("DLLConsultaExecutivaGeral"));
    ASSERT_NE(exportada_, nullptr);
    vivos_ = mm_.BlocosVivos();
    recusadas_ = mm_.LiberacoesRecusadas();
  }

  void TearDown() override {
    if (!mm_.Completo()) return;
    mm_.FalharAlocacao(0, 0);
    EXPECT_EQ(mm_.LiberacoesRecusadas(), recusadas_ + recusas_esperadas_);
  }

  // Calls the export and expects it to succeed.
  void Compor(char16_t** Result, const char16_t* Params) {
    const Falha f = Chamar(exportada_, Result, Params);
    ASSERT_FALSE(f.houve) << f.mensagem;
  }

  // The query for `params`, as a new host string; the caller releases it.
  std::u16string Consulta(const char16_t* params) {
    char16_t* r = nullptr;
    Compor(&r, params);
    std::u16string texto(Vista(r));
    Soltar(mm_, r);
    return texto;
  }

  Biblioteca borlndmm_{QVCONSULTA_BORLNDMM};
  Borlndmm mm_{borlndmm_};
  Biblioteca modulo_{QVCONSULTA_MODULO};
  Exportada exportada_ = nullptr;
  long vivos_ = 0;
  long recusadas_ = 0;
  long recusas_esperadas_ = 0;
};

TEST_F(Modulo, TakesTheHeapAtLoadAndReleasesItAtUnload) {
  EXPECT_EQ(mm_.ReferenciasHeap(), 1);
  modulo_.Descarregar();
  EXPECT_FALSE(EstaCarregada(QVCONSULTA_MODULO));
  EXPECT_EQ(mm_.ReferenciasHeap(), 0);
}

TEST_F(Modulo, HandsOverOneCountedBlockInTheHostLayout) {
  char16_t* r = nullptr;
  Compor(&r, nullptr);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(PaginaCodigo(r), 1200);
  EXPECT_EQ(TamanhoElemento(r), 2);
  EXPECT_EQ(Contagem(r), 1);
  ASSERT_GT(Comprimento(r), 0);
  EXPECT_EQ(r[Comprimento(r)], u'\0');
  EXPECT_EQ(mm_.BlocosVivos(), vivos_ + 1);
  // The host frees it at the block start its own layout gives.
  EXPECT_EQ(mm_.FreeMem(reinterpret_cast<char*>(r) - kCabecalho), 0);
  EXPECT_EQ(mm_.BlocosVivos(), vivos_);
}

// One block a call, through borlndmm, of the text's size: it holds the text
// and at most an eighth more, or 1 KiB more for a short text; a text written
// into a first room has its block cut to it, one counted first gets a block
// of its length. Every golden text, and one that outgrows the first room.
TEST_F(Modulo, AllocatesTheResultOnceThroughBorlndmmAtTheTextsSize) {
  std::vector<std::pair<std::string, std::u16string>> textos;
  for (const qvconsulta::teste::CasoGolden& caso :
       qvconsulta::teste::CasosGolden(QVCONSULTA_GOLDEN_DIR)) {
    textos.emplace_back(caso.nome, U16(caso.json));
  }
  // The monthly report with texts short enough for the first room, whose
  // query outgrows it (120 keys in seven branches), and with texts counted
  // first (3,000 keys).
  const std::u16string mensal = Golden("mensal", ".json");
  const std::u16string lista = u"\"1.1,1.2\"";
  const std::size_t onde = mensal.find(lista);
  ASSERT_NE(onde, std::u16string::npos);
  for (const int n : {120, 3000}) {
    std::u16string chaves = u"\"1.2";
    for (int i = 1; i < n; ++i) chaves += u",1.2";
    textos.emplace_back(std::to_string(n) + " keys",
                        std::u16string(mensal).replace(onde, lista.size(), chaves + u"\""));
  }
  for (const auto& [nome, json] : textos) {
    SCOPED_TRACE(nome);
    char16_t* r = nullptr;
    const long antes = mm_.BlocosFeitos();
    Compor(&r, TextoProprio(json).Caracteres());
    EXPECT_EQ(mm_.BlocosFeitos(), antes + 1);
    const std::size_t texto = kCabecalho + 2 * (Vista(r).size() + 1);
    const long bloco = mm_.TamanhoBloco(reinterpret_cast<std::byte*>(r) - kCabecalho);
    ASSERT_GE(bloco, static_cast<long>(texto));
    EXPECT_LE(static_cast<std::size_t>(bloco) - texto, std::max(texto / 8, std::size_t{1024}));
    Soltar(mm_, r);
  }
}

#if defined(_WIN32) && defined(__i386__)
// Calls `exportada` with the stack pointer 0, 4, 8 or 12 bytes (`desvio`)
// below a 16-byte boundary at the call: hosts of 32-bit Windows keep the
// stack aligned to 4 bytes only.
extern "C" void ChamarComPilha(Exportada exportada, char16_t** r, const char16_t* p, int desvio);
asm(R"(
  .text
  .globl _ChamarComPilha
_ChamarComPilha:
  pushl %ebp
  movl %esp, %ebp
  movl 8(%ebp), %eax
  movl 12(%ebp), %ecx
  movl 16(%ebp), %edx
  andl $-16, %esp
  subl 20(%ebp), %esp
  pushl %edx
  pushl %ecx
  call *%eax
  movl %ebp, %esp
  popl %ebp
  ret
)");

// The module's SSE2 code realigns the stack it needs: called on a stack of
// any alignment of 4 bytes, it composes every golden query.
TEST_F(Modulo, ComposesOnAStackOfFourBytesAlignment) {
  for (const qvconsulta::teste::CasoGolden& caso :
       qvconsulta::teste::CasosGolden(QVCONSULTA_GOLDEN_DIR)) {
    const TextoProprio params(U16(caso.json));
    for (const int desvio : {0, 4, 8, 12}) {
      SCOPED_TRACE(caso.nome + ", " + std::to_string(desvio) + " bytes off");
      char16_t* r = nullptr;
      ChamarComPilha(exportada_, &r, params.Caracteres(), desvio);
      EXPECT_EQ(U8(Vista(r)), caso.sql);
      Soltar(mm_, r);
    }
  }
}
#endif

TEST_F(Modulo, EmptyParametersGiveTheThreeFixedBranches) {
  const std::u16string nulo = Consulta(nullptr);
  EXPECT_EQ(Origens(nulo), "PVS");
  EXPECT_EQ(Contar(nulo, u" union "), 2u);
  EXPECT_EQ(nulo, Golden("vazio", ".sql"));
  // Null is the empty text; "{}" and text that is no JSON map to defaults too.
  char16_t* vazio_contado = NovoTexto(mm_, u"{}");
  EXPECT_EQ(Consulta(vazio_contado), nulo);
  Soltar(mm_, vazio_contado);
  EXPECT_EQ(Consulta(TextoProprio(u"not json").Caracteres()), nulo);
  EXPECT_EQ(mm_.BlocosVivos(), vivos_);
}

TEST_F(Modulo, LeavesConstantParametersUncounted) {
  const std::u16string json = Golden("mensal", ".json");
  const TextoProprio constante(json);
  char16_t* r = nullptr;
  Compor(&r, constante.Caracteres());
  EXPECT_EQ(Contagem(constante.Caracteres()), -1);
  EXPECT_EQ(Vista(constante.Caracteres()), json);
  EXPECT_EQ(U8(Vista(r)), U8(Golden("mensal", ".sql")));
  EXPECT_EQ(mm_.BlocosVivos(), vivos_ + 1);
  Soltar(mm_, r);
}

TEST_F(Modulo, GivesCountedParametersBackAtTheirCount) {
  const std::u16string json = Golden("filtros", ".json");
  for (const int referencias : {1, 3}) {
    SCOPED_TRACE(referencias);
    char16_t* params = NovoTexto(mm_, json);
    for (int i = 1; i < referencias; ++i) Referenciar(params);
    char16_t* r = nullptr;
    Compor(&r, params);
    EXPECT_EQ(Contagem(params), referencias);
    EXPECT_EQ(Vista(params), json);
    EXPECT_EQ(Vista(r), Golden("filtros", ".sql"));
    Soltar(mm_, r);
    for (int i = 0; i < referencias; ++i) Soltar(mm_, params);
    EXPECT_EQ(mm_.BlocosVivos(), vivos_);
  }
}

TEST_F(Modulo, SecondCallIntoTheSameVariableReleasesTheFirstText) {
  char16_t* r = nullptr;
  Compor(&r, nullptr);
  char16_t* primeiro = r;
  Referenciar(primeiro);  // the host keeps a copy of the first text
  Compor(&r, TextoProprio(Golden("db2", ".json")).Caracteres());
  ASSERT_NE(r, primeiro);
  EXPECT_EQ(Contagem(r), 1);
  EXPECT_EQ(Contagem(primeiro), 1);
  EXPECT_EQ(Vista(r), Golden("db2", ".sql"));
  EXPECT_EQ(Vista(primeiro), Golden("vazio", ".sql"));
  EXPECT_EQ(mm_.BlocosVivos(), vivos_ + 2);
  Soltar(mm_, primeiro);
  EXPECT_EQ(mm_.BlocosVivos(), vivos_ + 1);
  // Without the host's copy, the old text goes with the call.
  Compor(&r, nullptr);
  EXPECT_EQ(mm_.BlocosVivos(), vivos_ + 1);
  Soltar(mm_, r);
  EXPECT_EQ(mm_.BlocosVivos(), vivos_);
}

TEST_F(Modulo, LeavesAConstantOldResultAlone) {
  const TextoProprio antigo(u"old text");
  char16_t* r = antigo.Caracteres();
  Compor(&r, nullptr);
  EXPECT_NE(r, antigo.Caracteres());
  EXPECT_EQ(Contagem(antigo.Caracteres()), -1);
  EXPECT_EQ(Vista(antigo.Caracteres()), u"old text");
  Soltar(mm_, r);
  EXPECT_EQ(mm_.BlocosVivos(), vivos_);
}

TEST_F(Modulo, FlagsAddTheirBranchesInOrder) {
  // Every member is given (the mapping stops at the first missing one); the
  // flags of a case are switched on: none, each flag of the branch table
  // alone, and all of them.
  const std::string base = LerArquivo(kGolden + "/basico.json");
  std::vector<std::vector<std::u16string_view>> casos = {{}};
  for (const std::u16string_view campo : teste::CamposDeInclusao()) casos.push_back({campo});
  casos.push_back(teste::CamposDeInclusao());
  for (const std::vector<std::u16string_view>& flags : casos) {
    std::string json = base;
    std::string nomes;
    TConsultaGeralPar par;
    for (const std::u16string_view flag : flags) {
      const std::string nome(flag.begin(), flag.end());
      const std::string desligada = "\"" + nome + "\": false";
      const auto p = json.find(desligada);
      ASSERT_NE(p, json.npos) << nome << " is not false in basico.json";
      json.replace(p, desligada.size(), "\"" + nome + "\": true");
      nomes += nome + " ";
      par = teste::ComBandeira(par, flag);
    }
    SCOPED_TRACE(nomes);
    const std::u16string sql = Consulta(TextoProprio(U16(json)).Caracteres());
    const std::u16string origens = teste::Origens(teste::RamosDaTabela(par));
    EXPECT_EQ(U16(Origens(sql)), origens);
    EXPECT_EQ(Contar(sql, u" union "), origens.size() - 1);
  }
}

TEST_F(Modulo, MatchesEveryGoldenQuery) {
  for (const qvconsulta::teste::CasoGolden& caso : qvconsulta::teste::CasosGolden(kGolden)) {
    SCOPED_TRACE(caso.nome);
    char16_t* params = NovoTexto(mm_, U16(caso.json));
    char16_t* r = nullptr;
    Compor(&r, params);
    EXPECT_EQ(U8(Vista(r)), caso.sql);
    Soltar(mm_, r);
    Soltar(mm_, params);
  }
  EXPECT_EQ(mm_.BlocosVivos(), vivos_);
}

// One failure loop in SQLite's manner: fail the k-th allocation of a call
// for k = 1, 2, ... until the call succeeds, once failing only the k-th and
// once every allocation from the k-th on. Every failed call must leave the
// result variable and the parameter text as they were and nothing alive. The
// parameter text has its strings all escaped, so that the reader decodes
// them into blocks of its own.
template <class Falhar, class Vivas>
void LacoDeFalhas(Exportada exportada, const Borlndmm& mm, Falhar falhar, Vivas vivas) {
  const std::u16string esperado = Golden("completo", ".sql");
  for (const bool persistente : {false, true}) {
    SCOPED_TRACE(persistente ? "failing from the k-th on" : "failing the k-th only");
    char16_t* params = NovoTexto(mm, qvconsulta::teste::TudoEscapado(Golden("completo", ".json")));
    char16_t* antigo = NovoTexto(mm, u"previous result");
    const long blocos = mm.BlocosVivos();
    const long outras = vivas();
    long k = 1;
    for (;; ++k) {
      SCOPED_TRACE(k);
      char16_t* r = antigo;
      falhar(k, persistente);
      const Falha f = Chamar(exportada, &r, params);
      falhar(0, false);
      if (!f.houve) {
        EXPECT_EQ(Vista(r), esperado);
        EXPECT_EQ(Contagem(r), 1);
        Soltar(mm, r);
        break;
      }
#ifdef _WIN32
      EXPECT_EQ(f.codigo, kCodigoFalha);
#else
      EXPECT_TRUE(f.sem_memoria);
#endif
      EXPECT_NE(f.mensagem[0], '\0');
      ASSERT_EQ(r, antigo);
      EXPECT_EQ(Contagem(antigo), 1);
      EXPECT_EQ(Contagem(params), 1);
      EXPECT_EQ(mm.BlocosVivos(), blocos);
      EXPECT_EQ(vivas(), outras);
      ASSERT_LT(k, 100000) << "the call never succeeded";
    }
    EXPECT_GT(k, 1) << "no allocation was failed";
    Soltar(mm, params);
    // The successful call released the old result.
    EXPECT_EQ(mm.BlocosVivos(), blocos - 2);
  }
}

TEST_F(Modulo, RefusedBorlndmmAllocationsLeaveEverythingAsItWas) {
  LacoDeFalhas(
      exportada_, mm_, [this](long k, bool p) { mm_.FalharAlocacao(k, p ? 1 : 0); },
      [] { return 0L; });
  EXPECT_EQ(mm_.BlocosVivos(), vivos_);
}

TEST_F(Modulo, FailedCoreAllocationsLeaveEverythingAsItWas) {
#ifdef _WIN32
  GTEST_SKIP() << "the DLL carries its own C++ run-time: its operator new is not the host's";
#else
  LacoDeFalhas(
      exportada_, mm_, [](long k, bool p) { falha_alocacao::Falhar(k, p); },
      [] { return falha_alocacao::Vivas(); });
  EXPECT_EQ(mm_.BlocosVivos(), vivos_);
#endif
}

TEST_F(Modulo, ReportsAnOldResultBorlndmmRefuses) {
  // A counted block that borlndmm never handed out.
  const TextoProprio estranho(u"not from borlndmm", 1);
  char16_t* r = estranho.Caracteres();
  const Falha f = Chamar(exportada_, &r, nullptr);
  ASSERT_TRUE(f.houve);
  EXPECT_STREQ(f.mensagem, "Invalid pointer operation");
#ifdef _WIN32
  EXPECT_EQ(f.codigo, kCodigoFalha);
#else
  EXPECT_FALSE(f.sem_memoria);
#endif
  // The new text was stored before the old one was let go.
  ASSERT_NE(r, estranho.Caracteres());
  EXPECT_EQ(Vista(r), Golden("vazio", ".sql"));
  Soltar(mm_, r);
  recusas_esperadas_ = 1;
  EXPECT_EQ(mm_.LiberacoesRecusadas(), recusadas_ + 1);
  EXPECT_EQ(mm_.BlocosVivos(), vivos_);
}

TEST_F(Modulo, ReportsOutOfMemoryWithItsMessage) {
  char16_t* r = nullptr;
  mm_.FalharAlocacao(1, 0);
  const Falha f = Chamar(exportada_, &r, nullptr);
  ASSERT_TRUE(f.houve);
  EXPECT_STREQ(f.mensagem, "Out of memory");
  EXPECT_EQ(r, nullptr);
}

TEST_F(Modulo, EightThreadsShareOneConstantAndOneCountedText) {
  const std::u16string json_constante = Golden("mensal", ".json");
  const std::u16string json_contado = Golden("completo", ".json");
  const std::u16string esperado_constante = Golden("mensal", ".sql");
  const std::u16string esperado_contado = Golden("completo", ".sql");
  const TextoProprio constante(json_constante);
  char16_t* contado = NovoTexto(mm_, json_contado);
  constexpr int kThreads = 8;
  constexpr int kChamadas = 2000;
  std::atomic<int> erradas{0};
  std::atomic<int> falhas{0};
  std::vector<std::thread> threads;
  threads.reserve(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      char16_t* r = nullptr;
      for (int i = 0; i < kChamadas; ++i) {
        const bool usar_constante = (i + t) % 2 == 0;
        if (Chamar(exportada_, &r, usar_constante ? constante.Caracteres() : contado).houve) {
          ++falhas;
          continue;
        }
        if (Vista(r) != (usar_constante ? esperado_constante : esperado_contado)) ++erradas;
        if (i % 3 == 0) {  // sometimes the next call releases it
          Soltar(mm_, r);
          r = nullptr;
        }
      }
      Soltar(mm_, r);
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(falhas.load(), 0);
  EXPECT_EQ(erradas.load(), 0);
  EXPECT_EQ(Contagem(contado), 1);
  EXPECT_EQ(Contagem(constante.Caracteres()), -1);
  Soltar(mm_, contado);
  EXPECT_EQ(mm_.BlocosVivos(), vivos_);
}

// A header field of a host string, written as a host that builds or damages
// one by hand would.
template <class T>
void Gravar(char16_t* texto, std::ptrdiff_t posicao, T valor) {
  std::memcpy(reinterpret_cast<char*>(texto) + posicao, &valor, sizeof valor);
}

TEST_F(Modulo, RejectsWhatItCanCheckBeforeDoingAnything) {
  struct Caso {
    const char* nome;
    bool no_resultado;       // damage the old result instead of the parameter text
    std::ptrdiff_t posicao;  // header field, from the first character
    std::int32_t valor;
    const char* mensagem;
  };
  const Caso casos[] = {
      {"one-byte elements", false, -10, 1, "Invalid argument: Params has element size 1, not 2"},
      {"element size 0", false, -10, 0, "Invalid argument: Params has element size 0, not 2"},
      {"negative length", false, -4, -1, "Invalid argument: Params has a negative length (-1)"},
      {"most negative length", false, -4, INT32_MIN,
       "Invalid argument: Params has a negative length (-2147483648)"},
      {"count 0", false, -8, 0,
       "Invalid argument: Params has reference count 0, neither -1 nor positive"},
      {"count -2", false, -8, -2,
       "Invalid argument: Params has reference count -2, neither -1 nor positive"},
      {"old result of one-byte elements", true, -10, 1,
       "Invalid argument: Result has element size 1, not 2"},
      {"old result with count 0", true, -8, 0,
       "Invalid argument: Result has reference count 0, neither -1 nor positive"},
  };
  const std::u16string json = Golden("mensal", ".json");
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    TextoProprio params(json, 1);
    TextoProprio antigo(u"previous result", 1);
    char16_t* alvo = c.no_resultado ? antigo.Caracteres() : params.Caracteres();
    if (c.posicao == -10) {
      Gravar(alvo, c.posicao, static_cast<std::uint16_t>(c.valor));
    } else {
      Gravar(alvo, c.posicao, c.valor);
    }
    char16_t* r = antigo.Caracteres();
    const long alocacoes = mm_.Alocacoes();
    const Falha f = Chamar(exportada_, &r, params.Caracteres());
    ASSERT_TRUE(f.houve);
    EXPECT_STREQ(f.mensagem, c.mensagem);
#ifdef _WIN32
    EXPECT_EQ(f.codigo, kCodigoFalha);
#else
    EXPECT_TRUE(f.argumento_invalido);
#endif
    EXPECT_EQ(r, antigo.Caracteres());
    // Neither string was counted up or down, and nothing was allocated.
    EXPECT_EQ(Contagem(params.Caracteres()), c.no_resultado || c.posicao != -8 ? 1 : c.valor);
    EXPECT_EQ(Contagem(antigo.Caracteres()), !c.no_resultado || c.posicao != -8 ? 1 : c.valor);
    EXPECT_EQ(mm_.Alocacoes(), alocacoes);
    EXPECT_EQ(mm_.BlocosVivos(), vivos_);
  }

  // A string off the 4-byte alignment of its header's fields, which are read
  // in place (the count atomically): refused before any of them is read.
  struct Torto {
    bool no_resultado;
    std::size_t desvio;
    const char* mensagem;
  };
  const Torto tortos[] = {
      {false, 1, "Invalid argument: Params is not aligned to 4 bytes"},
      {false, 2, "Invalid argument: Params is not aligned to 4 bytes"},
      {true, 2, "Invalid argument: Result is not aligned to 4 bytes"},
  };
  for (const Torto& c : tortos) {
    SCOPED_TRACE(c.mensagem);
    SCOPED_TRACE(c.desvio);
    TextoProprio params(json, 1, c.no_resultado ? 0 : c.desvio);
    TextoProprio antigo(u"previous result", 1, c.no_resultado ? c.desvio : 0);
    char16_t* r = antigo.Caracteres();
    const long alocacoes = mm_.Alocacoes();
    const Falha f = Chamar(exportada_, &r, params.Caracteres());
    ASSERT_TRUE(f.houve);
    EXPECT_STREQ(f.mensagem, c.mensagem);
    EXPECT_EQ(r, antigo.Caracteres());
    EXPECT_EQ(Contagem(params.Caracteres()), 1);
    EXPECT_EQ(Contagem(antigo.Caracteres()), 1);
    EXPECT_EQ(mm_.Alocacoes(), alocacoes);
  }

  const Falha sem_resultado = Chamar(exportada_, nullptr, nullptr);
  ASSERT_TRUE(sem_resultado.houve);
  EXPECT_STREQ(sem_resultado.mensagem, "Invalid argument: Result is null");
  // The variable itself where no pointer can be.
  alignas(char16_t*) unsigned char variavel[2 * sizeof(char16_t*)] = {};
  auto** torta = reinterpret_cast<char16_t**>(variavel + 1);
  const Falha resultado_torto = Chamar(exportada_, torta, nullptr);
  ASSERT_TRUE(resultado_torto.houve);
  EXPECT_EQ(
      std::string(resultado_torto.mensagem),
      "Invalid argument: Result is not aligned to " + std::to_string(sizeof(char16_t*)) + " bytes");
  EXPECT_EQ(mm_.BlocosVivos(), vivos_);
}

TEST_F(Modulo, LeavesTheCodePageUnchecked) {
  // Hosts that write the header by hand may leave it 0.
  TextoProprio params(Golden("mensal", ".json"), 1);
  Gravar(params.Caracteres(), -12, std::uint16_t{0});
  char16_t* r = nullptr;
  Compor(&r, params.Caracteres());
  EXPECT_EQ(Vista(r), Golden("mensal", ".sql"));
  EXPECT_EQ(Contagem(params.Caracteres()), 1);
  Soltar(mm_, r);
}

TEST_F(Modulo, KeepsAThreadsMessageWhileOtherThreadsFail) {
#ifndef _WIN32
  GTEST_SKIP() << "on Linux a failure is a C++ exception that carries its own message";
#else
  TextoProprio negativo(u"{}", 1);
  Gravar(negativo.Caracteres(), -4, std::int32_t{-1});
  TextoProprio estreito(u"{}", 1);
  Gravar(estreito.Caracteres(), -10, std::uint16_t{1});
  char16_t* r = nullptr;
  const Falha minha = Chamar(exportada_, &r, negativo.Caracteres());
  ASSERT_TRUE(minha.houve);
  ASSERT_NE(minha.origem, nullptr);
  // Another thread fails with another message, then ends.
  Falha outra;
  std::thread([&] {
    char16_t* s = nullptr;
    outra = Chamar(exportada_, &s, estreito.Caracteres());
  }).join();
  EXPECT_STREQ(outra.mensagem, "Invalid argument: Params has element size 1, not 2");
  EXPECT_NE(outra.origem, minha.origem);
  // The message stays where the exception said, until this thread calls again.
  EXPECT_STREQ(minha.origem, "Invalid argument: Params has a negative length (-1)");
#endif
}

TEST_F(Modulo, EightThreadsFailingAtOnceEachReadTheirOwnMessage) {
  // Every failure unwinds through the run-time's shared state (the unwinder's
  // tables, the thread-local exception data) while the others do the same.
  TextoProprio negativo(u"{}", 1);
  Gravar(negativo.Caracteres(), -4, std::int32_t{-1});
  TextoProprio estreito(u"{}", 1);
  Gravar(estreito.Caracteres(), -10, std::uint16_t{1});
  const TextoProprio params(u"{}");
  const std::u16string vazio = Golden("vazio", ".sql");
  constexpr int kThreads = 8;
  constexpr int kChamadas = 300;
  std::atomic<int> erradas{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      const bool par = t % 2 == 0;
      const char* esperada = par ? "Invalid argument: Params has a negative length (-1)"
                                 : "Invalid argument: Params has element size 1, not 2";
      for (int i = 0; i < kChamadas; ++i) {
        char16_t* r = nullptr;
        const Falha f = Chamar(exportada_, &r, (par ? negativo : estreito).Caracteres());
        if (!f.houve || std::strcmp(f.mensagem, esperada) != 0) ++erradas;
        if (i % 10 == 0) {
          if (Chamar(exportada_, &r, params.Caracteres()).houve || Vista(r) != vazio) ++erradas;
          Soltar(mm_, r);
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(erradas.load(), 0);
  EXPECT_EQ(mm_.BlocosVivos(), vivos_);
}

// A host that loads the module for each report and unloads it after, with
// calls that succeed and fail in between: on the loading thread, and on
// threads that end before the unload or only after it.
TEST(Carga, LoadsAndUnloadsAnyNumberOfTimesLeavingNothingBehind) {
  const Biblioteca borlndmm(QVCONSULTA_BORLNDMM);
  const Borlndmm mm(borlndmm);
  ASSERT_TRUE(mm.Completo());
  const TextoProprio params(u"{}");
  TextoProprio negativo(u"{}", 1);
  Gravar(negativo.Caracteres(), -4, std::int32_t{-1});
  const std::u16string vazio = Golden("vazio", ".sql");

  // What went wrong in the calls, or nothing.
  auto chamadas = [&](Exportada f) -> std::string {
    char16_t* r = nullptr;
    const Falha certa = Chamar(f, &r, params.Caracteres());
    const bool certo = !certa.houve && Vista(r) == vazio;
    Soltar(mm, r);
    if (!certo) return std::string("the call failed: ") + certa.mensagem;
    r = nullptr;
    const Falha falha = Chamar(f, &r, negativo.Caracteres());
    if (!falha.houve || r != nullptr) return "the call with a negative length did not fail";
    return std::strcmp(falha.mensagem, "Invalid argument: Params has a negative length (-1)") == 0
               ? ""
               : std::string("the failure said: ") + falha.mensagem;
  };
  // One load and unload of each kind: nothing in between; a call; a call and
  // a failing one; both on a thread that ends before the unload; both on a
  // thread that ends after it.
  constexpr int kTipos = 5;
  auto ciclo = [&](int tipo) -> std::string {
    Biblioteca modulo(QVCONSULTA_MODULO);
    if (!modulo.Carregada()) return "the load failed: " + modulo.Erro();
    const auto f = reinterpret_cast<Exportada>(modulo.Procurar("DLLConsultaExecutivaGeral"));
    std::string erro;
    if (tipo == 1) {
      char16_t* r = nullptr;
      if (Chamar(f, &r, params.Caracteres()).houve) erro = "the call failed";
      Soltar(mm, r);
    } else if (tipo == 2) {
      erro = chamadas(f);
    } else if (tipo == 3) {
      const Fio fio([&] { erro = chamadas(f); });
    } else if (tipo == 4) {
      ChamarEmFioQueSobreviveADescarga(modulo, [&] { erro = chamadas(f); });
    }
    return erro;
  };

  // The first loads pay what the loader and the host keep once: Wine's
  // loader keeps 4 KB after the first load of any DLL, glibc's the scope
  // arrays of its first seven loads of the module, whose freeing it defers.
  for (int i = 0; i < 2 * kTipos; ++i) ASSERT_EQ(ciclo(i % kTipos), "") << "warm-up " << i;
  const long blocos = mm.BlocosVivos();
  const Rastro antes = MedirRastro();
  constexpr int kCiclos = 5000;
  for (int i = 0; i < kCiclos; ++i) {
    const std::string erro = ciclo(i % kTipos);
    ASSERT_EQ(erro, "") << "cycle " << i;
  }
  const Rastro depois = MedirRastro();
  EXPECT_EQ(depois.tls, antes.tls) << "TLS indexes kept";
  EXPECT_EQ(depois.handle, antes.handle) << "handles kept";
  EXPECT_EQ(depois.memoria, antes.memoria) << "bytes kept";
  EXPECT_EQ(mm.BlocosVivos(), blocos);
  EXPECT_EQ(mm.ReferenciasHeap(), 0);
  EXPECT_FALSE(EstaCarregada(QVCONSULTA_MODULO));
}

// The monthly report with `virgulas` commas for its company list (each comma
// an empty key, the cheapest way to grow the query: every branch repeats the
// filter) and `espacos` blanks after its vehicle deduction, which the query
// holds once.
std::u16string MensalLongo(std::size_t virgulas, std::size_t espacos) {
  std::string json = LerArquivo(kGolden + "/mensal.json");
  const std::string lista = "\"EmpresaRevenda\": \"1.1,1.2\"";
  const std::string deducao = "COALESCE(FMV.VAL_COFINS,0))\"";
  const auto p = json.find(lista);
  const auto q = json.find(deducao);
  if (p == json.npos || q == json.npos || q < p) return {};
  json.replace(q, deducao.size(),
               deducao.substr(0, deducao.size() - 1) + std::string(espacos, ' ') + "\"");
  json.replace(p, lista.size(), "\"EmpresaRevenda\": \"" + std::string(virgulas, ',') + "\"");
  return U16(json);
}

class ComprimentoLimite : public Modulo {
 protected:
  void SetUp() override {
    Modulo::SetUp();
    // The query's length is a + b * commas + blanks: measured on small texts.
    const std::uint64_t l1 = Medir(1, 0), l2 = Medir(2, 0), l3 = Medir(3, 0);
    ASSERT_EQ(l3 - l2, l2 - l1);
    ASSERT_EQ(Medir(1, 7), l1 + 7);
    b_ = l2 - l1;
    a_ = l1 - b_;
  }

  std::uint64_t Medir(std::size_t virgulas, std::size_t espacos) {
    char16_t* r = nullptr;
    Compor(&r, TextoProprio(MensalLongo(virgulas, espacos)).Caracteres());
    const std::uint64_t n = static_cast<std::uint64_t>(Comprimento(r));
    Soltar(mm_, r);
    return n;
  }

  // The parameter text whose query is `n` code units long.
  std::u16string Texto(std::uint64_t n) const {
    return MensalLongo(static_cast<std::size_t>((n - a_) / b_),
                       static_cast<std::size_t>((n - a_) % b_));
  }

  // A call that must fail as out of memory before anything is reserved,
  // with the old result and the parameter text untouched.
  void EsperarSemMemoria(const std::u16string& json) {
    ASSERT_FALSE(json.empty());
    const TextoProprio params(json);
    char16_t* antigo = NovoTexto(mm_, u"previous result");
    char16_t* r = antigo;
    const long alocacoes = mm_.Alocacoes();
    const Falha f = Chamar(exportada_, &r, params.Caracteres());
    ASSERT_TRUE(f.houve);
    EXPECT_EQ(std::string_view(f.mensagem).substr(0, 13), "Out of memory") << f.mensagem;
#ifdef _WIN32
    EXPECT_EQ(f.codigo, kCodigoFalha);
#else
    EXPECT_TRUE(f.sem_memoria);
#endif
    EXPECT_EQ(r, antigo);
    EXPECT_EQ(Contagem(antigo), 1);
    EXPECT_EQ(Vista(antigo), u"previous result");
    EXPECT_EQ(mm_.Alocacoes(), alocacoes);
    Soltar(mm_, antigo);
    EXPECT_EQ(mm_.BlocosVivos(), vivos_);
  }

  std::uint64_t a_ = 0, b_ = 0;
};

TEST_F(ComprimentoLimite, AQueryOfFourGigaCodeUnitsFailsBeforeItIsWritten) {
  // 14,965,004 commas: 2^32 + 1133 code units, which a 32-bit count wraps to 1133.
  ASSERT_EQ(a_ + b_ * 14965004, (std::uint64_t{1} << 32) + 1133);
  EsperarSemMemoria(MensalLongo(14965004, 0));
}

TEST_F(ComprimentoLimite, AQueryLongerThanAStringCanSayFailsBeforeItIsWritten) {
  EsperarSemMemoria(Texto(std::uint64_t{INT32_MAX} + 1));
}

TEST_F(ComprimentoLimite, AQueryAsLongAsAStringCanSayIsHandedOver) {
  if (sizeof(void*) < 8) GTEST_SKIP() << "4 GB of result do not fit a 32-bit process";
  if (std::getenv("QVCONSULTA_TESTES_GRANDES") == nullptr) {
    GTEST_SKIP() << "needs 4 GB of memory: set QVCONSULTA_TESTES_GRANDES to run it";
  }
  const std::u16string fim = Golden("mensal", ".sql").substr(Golden("mensal", ".sql").size() - 200);
  char16_t* r = nullptr;
  Compor(&r, TextoProprio(Texto(INT32_MAX)).Caracteres());
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(Comprimento(r), INT32_MAX);
  EXPECT_EQ(Contagem(r), 1);
  EXPECT_EQ(r[INT32_MAX], u'\0');
  EXPECT_EQ(Vista(r).substr(INT32_MAX - fim.size()), fim);
  Soltar(mm_, r);
  EXPECT_EQ(mm_.BlocosVivos(), vivos_);
}

}  // namespace
