// The boundary from inside: boundary strings, the memory manager binding, the
// attach and detach routines and the export's failure paths, with the core
// and the boundary linked into the test and borlndmm loaded as a dependency.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <io.h>
#define dup _dup
#define dup2 _dup2
#define fileno _fileno
#define close _close
#else
#include <unistd.h>
#endif

#include "FalhaAlocacao.h"
#include "GerenciadorMemoria.h"
#include "Hospedeiro.h"
#include "QvConsulta.h"
#include "RegistroFios.h"
#include "TextoBorda.h"
#include "qvconsulta/interno/ValoresJson.h"
#include "qvconsulta/uClassesCompartilhadas.h"
#include "qvconsulta/uConsulta.h"
#include "support/FormasDeEscrita.h"
#include "support/Golden.h"

namespace {

using namespace qvconsulta::borda;
namespace h = hospedeiro;

const std::string kGolden = QVCONSULTA_GOLDEN_DIR;

// Reads a UTF-8 file from the golden directory and returns it as UTF-16, the form the boundary
// strings use. LerArquivo reports no error for a file it cannot open, so a missing golden shows up
// as an empty expected text.
std::u16string Golden(const std::string& caso, const char* extensao) {
  return h::U16(h::LerArquivo(kGolden + "/" + caso + extensao));
}

// The loader's part: attach before the first test, detach after the last.
class Carga : public ::testing::Environment {
 public:
  // On Windows the thread records are opened before Anexar and closed after Desanexar, so they
  // exist for the whole time the module is attached.
  void SetUp() override {
#ifdef _WIN32
    ASSERT_TRUE(AbrirRegistrosFios());
#endif
    Anexar();
  }
  void TearDown() override {
    Desanexar();
#ifdef _WIN32
    FecharRegistrosFios();
#endif
  }
};
// GoogleTest takes ownership of the object. The variable exists so that the registration runs
// during static initialisation, before the tests are started.
[[maybe_unused]] ::testing::Environment* const carga =
    ::testing::AddGlobalTestEnvironment(new Carga);

// Turns every test into a leak check as well: SetUp notes borlndmm's counters and TearDown
// compares them, so a block left alive, or a free refused without being announced, fails the test
// that caused it.
class Borda : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tests call through the pointers of mm_ without looking at them, so a missing entry point
    // has to stop the test here.
    ASSERT_TRUE(mm_.Completo());
    vivos_ = borlndmm_standin_live_blocks();
    recusadas_ = borlndmm_standin_refused_frees();
  }
  void TearDown() override {
    // Disarms a failure that a test armed and did not use up; otherwise it would hit the first
    // allocation of the next test.
    borlndmm_standin_fail_allocation(0, 0);
    EXPECT_EQ(borlndmm_standin_live_blocks(), vivos_);
    // A test that provokes a refused free sets recusas_esperadas_ to the number it causes.
    EXPECT_EQ(borlndmm_standin_refused_frees(), recusadas_ + recusas_esperadas_);
  }

  // A counted boundary string made by the module's own code.
  static char16_t* Novo(std::u16string_view texto) {
    // The block passes from the TextoBorda to a plain variable through Armazenar, so the caller
    // ends up with the only reference and has to release it. Only the characters are copied, 6
    // bytes for "abc"; the terminator is left to TextoBorda. The text must not be empty, since
    // length 0 has no block to copy into.
    TextoBorda t = TextoBorda::Novo(texto.size());
    std::memcpy(t.Caracteres(), texto.data(), texto.size() * sizeof(char16_t));
    char16_t* variavel = nullptr;
    Armazenar(variavel, std::move(t));
    return variavel;
  }

  // Declared before mm_, which looks up its entry points in it and is built from it.
  h::Biblioteca borlndmm_{BORLNDMM_STANDIN_FILE};
  h::Borlndmm mm_{borlndmm_};
  long vivos_ = 0;
  long recusadas_ = 0;
  long recusas_esperadas_ = 0;
};

// A counted block of the module's, as hosts read it: UTF-16's code page and
// element size, one reference, `texto` and the terminator after it.
void EsperarBloco(const char16_t* t, std::u16string_view texto) {
  EXPECT_EQ(h::PaginaCodigo(t), 1200);
  EXPECT_EQ(h::TamanhoElemento(t), 2);
  EXPECT_EQ(h::Contagem(t), 1);
  EXPECT_EQ(h::Comprimento(t), static_cast<std::int32_t>(texto.size()));
  EXPECT_EQ(h::Vista(t), texto);
  // The length field leaves the terminator out: for "abc" it says 3 and the zero stands at index
  // 3.
  EXPECT_EQ(t[texto.size()], u'\0');
}

// Frees the block by hand instead of through h::Soltar, so the test depends directly on the
// distance between the start of the block and its characters. A header of another size would hand
// FreeMem an address that GetMem never returned.
TEST_F(Borda, NewBlockHasTheLayoutHostsRead) {
  char16_t* t = Novo(u"abc");
  EsperarBloco(t, u"abc");
  EXPECT_EQ(borlndmm_standin_live_blocks(), vivos_ + 1);
  // The block starts where a host of this pointer size looks for it.
  EXPECT_EQ(mm_.FreeMem(reinterpret_cast<char*>(t) - h::kCabecalho), 0);
}

TEST_F(Borda, ResizedAndShortenedBlocksKeepTheLayoutAndTheirCharacters) {
  TextoBorda t;
  t.Redimensionar(3);
  // Three characters of two bytes; the terminator is not written here.
  std::memcpy(t.Caracteres(), u"abc", 6);
  t.Redimensionar(100000);
  // Nothing has written the 99997 characters after these, so only the first three are compared.
  EXPECT_EQ(t.Vista().substr(0, 3), u"abc");
  EXPECT_EQ(t.Vista().size(), 100000u);
  // Takes the length from 100000 down to 2. EsperarBloco then wants a length of 2 and a terminator
  // at index 2, where the "c" used to be.
  t.Encurtar(2);
  char16_t* r = nullptr;
  Armazenar(r, std::move(t));
  EsperarBloco(r, u"ab");
  EXPECT_EQ(borlndmm_standin_live_blocks(), vivos_ + 1);
  h::Soltar(mm_, r);
  // Refused, the block stays as it was; beyond the layout, nothing is asked.
  TextoBorda u;
  u.Redimensionar(4);
  std::memcpy(u.Caracteres(), u"wxyz", 8);
  const long antes = borlndmm_standin_allocations();
  // Fails the next request only, which Redimensionar(8) uses up.
  borlndmm_standin_fail_allocation(1, 0);
  EXPECT_THROW(u.Redimensionar(8), ESemMemoria);
  // 2147483648 characters, one more than the signed 32-bit length field can hold.
  EXPECT_THROW(u.Redimensionar(std::size_t{1} << 31), ESemMemoria);
  borlndmm_standin_fail_allocation(0, 0);
  // One more request, not two: the refused resize to 8 counts, while the oversized one threw
  // before asking borlndmm for anything.
  EXPECT_EQ(borlndmm_standin_allocations(), antes + 1);
  EXPECT_EQ(u.Vista(), u"wxyz");
}

TEST_F(Borda, LengthZeroIsTheEmptyStringWithoutABlock) {
  const long antes = borlndmm_standin_allocations();
  TextoBorda vazio = TextoBorda::Novo(0);
  EXPECT_EQ(vazio.Caracteres(), nullptr);
  EXPECT_TRUE(vazio.Vista().empty());
  char16_t* variavel = Novo(u"old");
  // Storing the empty string releases the old block and leaves a null pointer. The single
  // allocation counted below is the one for "old", and TearDown confirms that it was freed.
  Armazenar(variavel, std::move(vazio));
  EXPECT_EQ(variavel, nullptr);
  EXPECT_EQ(borlndmm_standin_allocations(), antes + 1);
}

TEST_F(Borda, ReferencesCountOnlyCountedBlocks) {
  const h::TextoProprio constante(u"constant");
  char16_t* contado = Novo(u"counted");
  {
    // A count of -1 marks a constant, which must not be written to. The counted block goes from 1
    // to 2 while `b` lives and is back at 1 after the closing brace.
    const TextoBorda a = TextoBorda::Referenciar(constante.Caracteres());
    const TextoBorda b = TextoBorda::Referenciar(contado);
    const TextoBorda c = TextoBorda::Referenciar(nullptr);
    EXPECT_EQ(h::Contagem(constante.Caracteres()), -1);
    EXPECT_EQ(h::Contagem(contado), 2);
    EXPECT_EQ(a.Vista(), u"constant");
    EXPECT_EQ(b.Vista(), u"counted");
    EXPECT_TRUE(c.Vista().empty());
  }
  EXPECT_EQ(h::Contagem(constante.Caracteres()), -1);
  EXPECT_EQ(h::Contagem(contado), 1);
  { const TextoBorda ultima = TextoBorda::Referenciar(contado); }
  EXPECT_EQ(h::Contagem(contado), 1);
  h::Soltar(mm_, contado);
}

// The module's own reference takes the count from 1 to 2 and back, which must leave the block
// alive. The host's release then takes it from 1 to 0, and that frees it.
TEST_F(Borda, LastReferenceFreesTheBlock) {
  char16_t* contado = Novo(u"counted");
  EXPECT_EQ(borlndmm_standin_live_blocks(), vivos_ + 1);
  { TextoBorda dono = TextoBorda::Referenciar(contado); }
  EXPECT_EQ(borlndmm_standin_live_blocks(), vivos_ + 1);
  h::Soltar(mm_, contado);
  EXPECT_EQ(borlndmm_standin_live_blocks(), vivos_);
}

TEST_F(Borda, StoreCopiesConstantsAndPassesCountedReferencesOn) {
  const h::TextoProprio constante(u"constant");
  char16_t* variavel = nullptr;
  Armazenar(variavel, TextoBorda::Referenciar(constante.Caracteres()));
  // A constant belongs to whoever made it, so the variable must receive a counted copy and not the
  // constant's own address.
  ASSERT_NE(variavel, constante.Caracteres());
  EXPECT_EQ(h::Vista(variavel), u"constant");
  EXPECT_EQ(h::Contagem(variavel), 1);
  EXPECT_EQ(h::Contagem(constante.Caracteres()), -1);

  char16_t* contado = Novo(u"counted");
  char16_t* copia_do_hospedeiro = variavel;
  // Raises the old value's block to 2, so that it survives losing the variable's reference below
  // and its count can still be read.
  h::Referenciar(copia_do_hospedeiro);
  Armazenar(variavel, TextoBorda::Referenciar(contado));
  EXPECT_EQ(variavel, contado);  // no copy: one more reference
  EXPECT_EQ(h::Contagem(contado), 2);
  EXPECT_EQ(h::Contagem(copia_do_hospedeiro), 1);  // the old value lost one

  // Two blocks of this test are alive here: `contado` and the copy of the constant.
  const long antes = borlndmm_standin_live_blocks();
  // The variable moves from one block to the other: `contado` drops from 2 to 1 and the copy rises
  // from 1 to 2. Storing the empty string then takes the copy back to 1, so neither block is freed
  // until the two releases at the end.
  Armazenar(variavel, TextoBorda::Referenciar(copia_do_hospedeiro));
  EXPECT_EQ(h::Contagem(contado), 1);
  EXPECT_EQ(h::Contagem(copia_do_hospedeiro), 2);
  Armazenar(variavel, TextoBorda());
  EXPECT_EQ(variavel, nullptr);
  EXPECT_EQ(borlndmm_standin_live_blocks(), antes);
  h::Soltar(mm_, copia_do_hospedeiro);
  h::Soltar(mm_, contado);
}

// The old value has a count of -1, so replacing it must neither decrement that count nor free its
// memory. The new block's characters are never written, and for that reason never compared.
TEST_F(Borda, StoreIntoAConstantLeavesTheConstant) {
  const h::TextoProprio constante(u"old constant");
  char16_t* variavel = constante.Caracteres();
  Armazenar(variavel, TextoBorda::Novo(4));
  EXPECT_NE(variavel, constante.Caracteres());
  EXPECT_EQ(h::Contagem(constante.Caracteres()), -1);
  EXPECT_EQ(h::Vista(constante.Caracteres()), u"old constant");
  h::Soltar(mm_, variavel);
}

TEST_F(Borda, RefusedCopyOfAConstantLeavesTheVariable) {
  const h::TextoProprio constante(u"constant");
  char16_t* antigo = Novo(u"old");
  char16_t* variavel = antigo;
  // Armed after Novo, so that the request refused is the copy of the constant. That copy has to be
  // made before the old value is released; in the other order the exception would leave the
  // variable pointing at a freed block.
  borlndmm_standin_fail_allocation(1, 0);
  EXPECT_THROW(Armazenar(variavel, TextoBorda::Referenciar(constante.Caracteres())), ESemMemoria);
  EXPECT_EQ(variavel, antigo);
  EXPECT_EQ(h::Contagem(antigo), 1);
  h::Soltar(mm_, antigo);
}

TEST_F(Borda, RefusedOldValueThrowsWithTheNewValueStored) {
  // With a count of 1 it looks like an ordinary counted block, but its memory is not borlndmm's.
  // Dropping the last reference therefore leads to a FreeMem that is refused.
  const h::TextoProprio estranho(u"not from borlndmm", 1);
  char16_t* variavel = estranho.Caracteres();
  char16_t* novo = Novo(u"new");
  EXPECT_THROW(Armazenar(variavel, TextoBorda::Referenciar(novo)), EPonteiroInvalido);
  // The exception reports only the old value's release. The new value is already in place, and the
  // variable owns a reference to it.
  EXPECT_EQ(variavel, novo);
  recusas_esperadas_ = 1;
  // Two releases for two references: the one Novo returned and the one now held by `variavel`.
  h::Soltar(mm_, novo);
  h::Soltar(mm_, novo);
}

TEST_F(Borda, LengthsBeyondTheLayoutAreOutOfMemory) {
  const long antes = borlndmm_standin_allocations();
  EXPECT_THROW(TextoBorda::Novo(std::size_t{1} << 31), ESemMemoria);
  // Computing the bytes first would wrap around: SIZE_MAX + 1 characters come to 0 bytes, and a
  // tiny block would be granted. The length has to be checked before the size is worked out.
  EXPECT_THROW(TextoBorda::Novo(SIZE_MAX), ESemMemoria);
  EXPECT_EQ(borlndmm_standin_allocations(), antes);
}

// Eight threads take and drop two references 20000 times each, 320000 increments and as many
// decrements. A lost update would leave the count off 1 or free the block while it is in use; the
// reference made here keeps it alive until all threads have been joined.
TEST_F(Borda, CountsAreInterlocked) {
  char16_t* compartilhado = Novo(u"shared");
  std::vector<std::thread> threads;
  threads.reserve(8);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([compartilhado] {
      for (int i = 0; i < 20000; ++i) {
        const TextoBorda a = TextoBorda::Referenciar(compartilhado);
        const TextoBorda b = TextoBorda::Referenciar(compartilhado);
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(h::Contagem(compartilhado), 1);
  h::Soltar(mm_, compartilhado);
}

// A lookup that finds nothing, as with a borlndmm that lacks the optional entry points.
void* SemEntradas(const char*) { return nullptr; }

void* EntradasDoStandIn(const char* nome) {
  // Static, so the library stays loaded and the addresses handed out remain valid for the rest of
  // the program.
  static const h::Biblioteca b(BORLNDMM_STANDIN_FILE);
  return b.Procurar(nome);
}

TEST_F(Borda, MissingOptionalEntryPointsGetTheirFallbacks) {
  struct Caso {
    const char* nome;
    ProcurarEntrada procurar;
    bool registra;
  };
  const Caso casos[] = {{"borlndmm without them", SemEntradas, false},
                        {"the stand-in", EntradasDoStandIn, true}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const TGerenciadorMemoria m = MontarGerenciador(c.procurar);
    // The required three are the imports: the stand-in counts them.
    const long antes = borlndmm_standin_allocations();
    void* sujo = m.GetMem(64);
    ASSERT_NE(sujo, nullptr);
    // Fills the block with non-zero bytes before it is freed. AllocMem may be given the same
    // memory again, and a fallback that forgot to clear it would then show up in the count of
    // zeros below.
    std::memset(sujo, 0xAB, 64);
    sujo = m.ReallocMem(sujo, 128);
    ASSERT_NE(sujo, nullptr);
    EXPECT_EQ(m.FreeMem(sujo), 0);

    auto* zerado = static_cast<unsigned char*>(m.AllocMem(64));
    ASSERT_NE(zerado, nullptr);
    // GetMem, ReallocMem and AllocMem count one each. The AllocMem fallback must thus also get its
    // memory from borlndmm, with a single request.
    EXPECT_EQ(borlndmm_standin_allocations(), antes + 3);
    EXPECT_EQ(std::count(zerado, zerado + 64, 0), 64);
    EXPECT_EQ(m.FreeMem(zerado), 0);

    const long vazamentos = borlndmm_standin_expected_leaks();
    int marca = 0;
    EXPECT_EQ(m.RegisterExpectedMemoryLeak(&marca), c.registra);
    EXPECT_EQ(borlndmm_standin_expected_leaks(), vazamentos + (c.registra ? 1 : 0));
    EXPECT_EQ(m.UnregisterExpectedMemoryLeak(&marca), c.registra);
    EXPECT_EQ(borlndmm_standin_expected_leaks(), vazamentos);
  }
}

TEST_F(Borda, RefusalsBecomeTheModulesExceptions) {
  borlndmm_standin_fail_allocation(1, 0);
  EXPECT_THROW(ObterMemoria(16), ESemMemoria);
  // The armed failure was used up by the call before, so this one is refused because of its size.
  EXPECT_THROW(ObterMemoria(SIZE_MAX), ESemMemoria);
  alignas(16) unsigned char fora[64] = {};
  // An aligned address inside an array on the stack, with 32 zero bytes in front of it that a
  // memory manager may read as a header.
  EXPECT_THROW(LiberarMemoria(fora + 32), EPonteiroInvalido);
  recusas_esperadas_ = 1;
}

// The export's failure loop with everything in view: borlndmm's blocks, the
// C++ allocations of the core and its JSON values.
TEST_F(Borda, EveryFailedAllocationOfACallIsReleased) {
  struct Fonte {
    const char* nome;
    void (*falhar)(long, bool);
  };
  const Fonte fontes[] = {
      {"borlndmm", [](long k, bool p) { borlndmm_standin_fail_allocation(k, p ? 1 : 0); }},
      {"operator new", [](long k, bool p) { falha_alocacao::Falhar(k, p); }},
  };
  struct Chamada {
    std::u16string json, esperado;
    std::size_t fontes;  // the first so many of `fontes` allocate in it
  };
  // Its strings all escaped, so that the reader decodes them into blocks of
  // its own.
  std::vector<Chamada> chamadas = {{qvconsulta::teste::TudoEscapado(Golden("completo", ".json")),
                                    Golden("completo", ".sql"), 2}};
  // Every way the result's block is asked for: once, once with the length
  // counted, and a first room given up for the counted length. Their texts
  // need no decoding, so the result's block is all a call allocates.
  for (const qvconsulta::teste::FormaDeEscrita& forma : qvconsulta::teste::FormasDeEscrita()) {
    chamadas.push_back(
        {qvconsulta::ParametrosEmJson(forma.par), qvconsulta::ComporConsulta(forma.par), 1});
  }
  char16_t* antigo = h::NovoTexto(mm_, u"previous result");
  for (const Chamada& chamada : chamadas) {
    const std::u16string& esperado = chamada.esperado;
    char16_t* params = h::NovoTexto(mm_, chamada.json);
    for (const Fonte& fonte : std::span(fontes).first(chamada.fontes)) {
      // Failing only the k-th allocation lets later ones succeed, such as those made while the
      // error is handled. Failing from the k-th on makes that handling run without memory too.
      for (const bool persistente : {false, true}) {
        SCOPED_TRACE(std::string(fonte.nome) +
                     (persistente ? ", from the k-th on" : ", k-th only"));
        // Taken after `params` and `antigo` were made, so a failed call has to return to exactly
        // these numbers.
        const long blocos = borlndmm_standin_live_blocks();
        const long novos = falha_alocacao::Vivas();
        long k = 1;
        // Fails the first allocation of the call, then the second, and so on, until the call gets
        // through. If it makes three that it cannot do without, k = 1, 2 and 3 fail and k = 4 ends
        // the loop.
        for (;; ++k) {
          SCOPED_TRACE(k);
          char16_t* r = antigo;
          fonte.falhar(k, persistente);
          const h::Falha f = h::Chamar(DLLConsultaExecutivaGeral, &r, params);
          // Disarmed before the checks, whose own allocations would otherwise be counted or
          // failed.
          fonte.falhar(0, false);
          if (!f.houve) {
            EXPECT_EQ(h::Vista(r), esperado);
            h::Soltar(mm_, r);
            break;
          }
          // Stops the test instead of going on: if the variable was changed, `antigo` may have
          // been freed, and the next line reads its count.
          ASSERT_EQ(r, antigo);
          EXPECT_EQ(h::Contagem(antigo), 1);
          EXPECT_EQ(h::Contagem(params), 1);
          EXPECT_EQ(borlndmm_standin_live_blocks(), blocos);
          EXPECT_EQ(falha_alocacao::Vivas(), novos);
          EXPECT_EQ(qvconsulta::detalhe::ValoresJsonVivos(), 0);
          ASSERT_LT(k, 100000) << "the call never succeeded";
        }
        // Success at k = 1 would mean that this source allocates nothing in the call, so no
        // failure path was tried.
        EXPECT_GT(k, 1) << "no allocation was failed";
        // The successful call replaced the old value and released it, so the next round needs a
        // new one.
        antigo = h::NovoTexto(mm_, u"previous result");
      }
    }
    h::Soltar(mm_, params);
  }
  h::Soltar(mm_, antigo);
}

// Redirects the standard error to a temporary file while it lives.
class CapturaErro {
 public:
  // Works on descriptor 2 and not on the stream, so output that reaches it by another route is
  // caught too. The flush comes first, or text already buffered would end up in the file.
  CapturaErro() : arquivo_(std::tmpfile()) {
    std::fflush(stderr);
    salvo_ = dup(2);
    if (arquivo_ != nullptr) dup2(fileno(arquivo_), 2);
  }
  // Ends the redirection and closes both the file and the saved descriptor, so it is to be called
  // once for each object.
  std::string Terminar() {
    std::fflush(stderr);
    dup2(salvo_, 2);
    close(salvo_);
    std::string texto;
    // Not an empty string: a test that expects no output would pass without having captured any.
    if (arquivo_ == nullptr) return "(no temporary file)";
    std::rewind(arquivo_);
    for (int c; (c = std::fgetc(arquivo_)) != EOF;) texto += static_cast<char>(c);
    std::fclose(arquivo_);
    return texto;
  }

 private:
  std::FILE* arquivo_;
  int salvo_;
};

TEST_F(Borda, DetachReleasesTheHeapAndReportsNothingWhenIdle) {
  const long referencias = borlndmm_standin_heap_refs();
  CapturaErro erro;
  // Detaches in the middle of the run, so Anexar has to follow: later tests and Carga::TearDown
  // count on an attached module.
  Desanexar();
  EXPECT_EQ(erro.Terminar(), "");
  EXPECT_EQ(borlndmm_standin_heap_refs(), referencias - 1);
  Anexar();
  EXPECT_EQ(borlndmm_standin_heap_refs(), referencias);
}

// Outside the test because EsperarSegurada takes a plain function pointer, and a lambda can only
// become one if it captures nothing.
std::atomic<bool> chamada_terminou{false};

TEST_F(Borda, DetachReportsJsonValuesStillAlive) {
  // A call is held inside one of its allocations while the parameter text
  // is being read (its strings all escaped, so that the reader decodes them
  // into blocks of its own), and the module is detached under it.
  char16_t* params =
      h::NovoTexto(mm_, qvconsulta::teste::TudoEscapado(Golden("completo", ".json")));
  bool relatou = false;
  // Which allocation falls into the reading of the JSON is not known beforehand, so k rises until
  // one is held while JSON values are alive.
  for (long k = 1; !relatou && k < 100000; ++k) {
    // Starting a thread allocates too. The call waits for this flag, so that the countdown set by
    // Segurar(k) begins with the call's own allocations.
    std::atomic<bool> comecar{false};
    chamada_terminou = false;
    std::thread chamada([&] {
      while (!comecar) std::this_thread::yield();
      char16_t* r = nullptr;
      DLLConsultaExecutivaGeral(&r, params);
      h::Soltar(mm_, r);
      chamada_terminou = true;
    });
    falha_alocacao::Segurar(k);
    comecar = true;
    const bool segurada = falha_alocacao::EsperarSegurada([] { return chamada_terminou.load(); });
    if (segurada && qvconsulta::detalhe::ValoresJsonVivos() > 0) {
      CapturaErro erro;
      Desanexar();
      const std::string relatado = erro.Terminar();
      Anexar();
      EXPECT_EQ(relatado, "Memory leak\n");
      relatou = true;
    }
    // Disarmed before the release, so that neither the rest of the call nor this thread gets held.
    // Soltar is called only if an allocation is waiting: without one its flag would stay set and
    // let the next held allocation straight through.
    falha_alocacao::Segurar(0);
    if (segurada) falha_alocacao::Soltar();
    chamada.join();
    // Nothing held means that the call finished with fewer than k allocations, so a larger k
    // cannot find one either.
    ASSERT_TRUE(segurada || relatou) << "no allocation of the call had JSON values alive";
  }
  EXPECT_TRUE(relatou);
  EXPECT_EQ(qvconsulta::detalhe::ValoresJsonVivos(), 0);
  h::Soltar(mm_, params);
}

}  // namespace
