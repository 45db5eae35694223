// The C interface when memory runs out: every allocation, one after the
// other, is made to fail (once, and from there on); each call must return
// QVCONSULTA_SEM_MEMORIA with a null result and nothing left allocated, until
// the call needs fewer allocations than the one that fails and succeeds with
// the same result as without the failure. The interface's objects are linked
// in, so this operator new is the one they call.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "qvconsulta/qvconsulta_c.h"

namespace {

long vivas = 0;      // blocks allocated and not yet released
long ate_falha = 0;  // the allocation to fail, counted from 1; 0 fails none
bool persistente = false;
bool falhando = false;  // once the k-th failed, persistently: all that follow

void* Alocar(std::size_t n) {
  if (falhando || (ate_falha > 0 && --ate_falha == 0)) {
    falhando = persistente;
    throw std::bad_alloc();
  }
  void* p = std::malloc(n == 0 ? 1 : n);
  if (p == nullptr) throw std::bad_alloc();
  ++vivas;
  return p;
}

void Liberar(void* p) noexcept {
  if (p == nullptr) return;
  --vivas;
  std::free(p);
}

void Armar(long k, bool sempre) {
  ate_falha = k;
  persistente = sempre;
  falhando = false;
}

}  // namespace

void* operator new(std::size_t n) { return Alocar(n); }
void* operator new[](std::size_t n) { return Alocar(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return Alocar(n);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { Liberar(p); }
void operator delete[](void* p) noexcept { Liberar(p); }
void operator delete(void* p, std::size_t) noexcept { Liberar(p); }
void operator delete[](void* p, std::size_t) noexcept { Liberar(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Liberar(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Liberar(p); }

namespace {

// A parameter text that uses every part of the library: all branches, every
// key list, a stop-free mapping and a diagnosis with findings.
constexpr std::string_view kTexto =
    "{\"ConsiderarRevenda\": 1, \"EmpresaPadrao\": 1, \"RevendaPadrao\": 2, \"VendasInternas\": true,"
    " \"Separa_Val_Industrializacao\": true, \"nf_honda\": true, \"Nao_Subtrair_Franquia\": true,"
    " \"SomarPCC_Servicos\": \"1\", \"VendaDireta\": true, \"OutrosServicos\": true,"
    " \"OutrosServicosDevolucao\": true, \"EmpresaRevenda\": \"1.1,1.2,\", \"Transacoes\": \"21\","
    " \"BancoDados\": \"DB2\", \"LinhasExcluidas\": \" AND 1 = 1\", \"Departamento\": \"1.1.10\","
    " \"Times\": \"1.1.x\", \"Transacao_DescLivre\": \"51\", \"Transacao_DescLivreDevolucao\": \"61\","
    " \"Periodo\": \"'2024-03-01' and '2024-03-31'\", \"Periodo2\": \"'b'\", \"periodo3\": 1}";

constexpr std::size_t kReserva = 1 << 17;  // above every result's size in bytes

// Made before any test runs, so that its block is there before every count.
const std::vector<std::uint16_t> kTexto16(kTexto.begin(), kTexto.end());

// One entry point, called with the text in its encoding; the result as bytes.
struct Chamada {
  const char* nome;
  int (*executar)(std::string& resultado);
};

template <int (*F)(const char*, std::size_t, char**, std::size_t*)>
int Chamar8(std::string& r) {
  char* s = nullptr;
  std::size_t n = 0;
  const int e = F(kTexto.data(), kTexto.size(), &s, &n);
  if (e == QVCONSULTA_OK) r.assign(s, n);
  if (e != QVCONSULTA_OK && s != nullptr) return -1;
  qvconsulta_liberar(s);
  return e;
}

template <int (*F)(const std::uint16_t*, std::size_t, std::uint16_t**, std::size_t*)>
int Chamar16(std::string& r) {
  std::uint16_t* s = nullptr;
  std::size_t n = 0;
  const int e = F(kTexto16.data(), kTexto16.size(), &s, &n);
  if (e == QVCONSULTA_OK) r.assign(reinterpret_cast<const char*>(s), n * sizeof *s);
  EXPECT_LE(r.size(), kReserva);
  if (e != QVCONSULTA_OK && s != nullptr) return -1;
  qvconsulta_liberar(s);
  return e;
}

const Chamada kChamadas[] = {
    {"qvconsulta_compor_utf8", Chamar8<qvconsulta_compor_utf8>},
    {"qvconsulta_compor_utf16", Chamar16<qvconsulta_compor_utf16>},
    {"qvconsulta_diagnosticar_utf8", Chamar8<qvconsulta_diagnosticar_utf8>},
    {"qvconsulta_diagnosticar_utf16", Chamar16<qvconsulta_diagnosticar_utf16>},
    {"qvconsulta_rastrear_utf8", Chamar8<qvconsulta_rastrear_utf8>},
    {"qvconsulta_rastrear_utf16", Chamar16<qvconsulta_rastrear_utf16>},
};

TEST(QvConsultaC, EveryFailedAllocationIsAStatusAndLeavesNothingAllocated) {
  for (const Chamada& c : kChamadas) {
    SCOPED_TRACE(c.nome);
    std::string esperado;
    // Room for any result up front, so that taking one allocates nothing.
    std::string obtido;
    esperado.reserve(kReserva);
    obtido.reserve(kReserva);
    const long antes = vivas;
    ASSERT_EQ(c.executar(esperado), QVCONSULTA_OK);
    ASSERT_FALSE(esperado.empty());
    ASSERT_EQ(vivas, antes);
    for (bool sempre : {false, true}) {
      SCOPED_TRACE(sempre ? "failing from the k-th allocation on" : "failing the k-th allocation");
      const long base = vivas;  // the trace above holds a block
      long k = 1;
      for (;; ++k) {
        obtido.clear();
        Armar(k, sempre);
        const int estado = c.executar(obtido);
        const bool chegou = ate_falha == 0;
        Armar(0, false);
        ASSERT_EQ(vivas, base) << "allocation " << k;
        if (!chegou) {
          // The call made fewer than k allocations: it ran through.
          ASSERT_EQ(estado, QVCONSULTA_OK) << "allocation " << k;
          EXPECT_EQ(obtido, esperado);
          break;
        }
        ASSERT_EQ(estado, QVCONSULTA_SEM_MEMORIA) << "allocation " << k;
      }
      // At least the text's copy and the result failed in turn (the reader's
      // stack starts in storage of its own).
      EXPECT_GT(k, 2);
    }
  }
}

TEST(QvConsultaC, AQueryLongerThanTheBuildCanHoldIsOutOfMemory) {
  if (sizeof(void*) > 4) GTEST_SKIP() << "a 64-bit build composes this query (8 GB)";
  // 15 million empty company keys: 2^32 + 1133 code units of SQL, found too
  // long while the length is counted, before any of it is stored.
  std::string texto =
      "{\"ConsiderarRevenda\": 0, \"EmpresaPadrao\": 1, \"RevendaPadrao\": 1,"
      " \"VendasInternas\": true, \"Separa_Val_Industrializacao\": false,"
      " \"nf_honda\": true, \"Nao_Subtrair_Franquia\": false,"
      " \"SomarPCC_Servicos\": true, \"VendaDireta\": true,"
      " \"OutrosServicos\": true, \"OutrosServicosDevolucao\": true,"
      " \"EmpresaRevenda\": \"";
  texto.append(15000000, ',');
  texto += "\"}";
  const std::vector<std::uint16_t> texto16(texto.begin(), texto.end());
  const long antes = vivas;
  char* sql = reinterpret_cast<char*>(&sql);
  EXPECT_EQ(qvconsulta_compor_utf8(texto.data(), texto.size(), &sql, nullptr),
            QVCONSULTA_SEM_MEMORIA);
  EXPECT_EQ(sql, nullptr);
  std::uint16_t* sql16 = reinterpret_cast<std::uint16_t*>(&sql16);
  EXPECT_EQ(qvconsulta_compor_utf16(texto16.data(), texto16.size(), &sql16, nullptr),
            QVCONSULTA_SEM_MEMORIA);
  EXPECT_EQ(sql16, nullptr);
  EXPECT_EQ(vivas, antes);
}

}  // namespace
