// The speed and memory of a call, side by side with the copy limit (memcpy of
// the same number of output bytes at this machine's best rate) and with the
// naive baseline composer.
//
// Every case reports, besides its time per call:
//   bytes_per_second  output bytes (UTF-16) per second; for the JSON mapping,
//                     which writes nothing, those of the query it maps for
//   x_copia           time per call over the copy limit's time for its output,
//                     the limit being the best rate seen in the run up
//                     to the end of the case
//   aloc              operator new calls per call (this thread's)
//   borlndmm          blocks borlndmm made per call (calls of the export; a
//                     block cut to its text stays one)
//   x_bloco           the result's block over the bytes a block of exactly
//                     its text holds (calls of the export)
//   pecas             the pieces the floor writes the query in (Piso.h)
//   pico              peak bytes held through operator new during one call
//   s_chave, s_byte   time per key of a key-tuple list, per code unit of a
//                     period fragment
//   saida             bytes of a diagnosis' JSON form (UTF-16) or text form
//                     (UTF-8)
//   por_thread        calls per second of each thread
//
// Run with --qvconsulta_pequeno for small sizes only (the smoke run of the
// test suite). Exits with 1 when a case did not compute what it should.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "Casos.h"
#include "ContagemAlocacoes.h"
#include "DestinoFixo.h"
#include "Explicacao.h"
#include "Hospedeiro.h"
#include "LimiteCopia.h"
#include "Piso.h"
#include "Resumo.h"
#include "borlndmm_standin.h"
#include "qvconsulta/Diagnostico.h"
#include "qvconsulta/ZebUtils.h"
#include "qvconsulta/interno/ComposicaoConcatenada.h"
#include "qvconsulta/interno/MapeamentoJson.h"
#include "qvconsulta/uClassesCompartilhadas.h"
#include "qvconsulta/uConsulta.h"

namespace qvconsulta::bancada {
namespace {

using benchmark::Counter;

// The wall time of a timing loop, for the counters that compare it with
// the copy limit. Start it right before the loop.
class Cronometro {
 public:
  Cronometro() : inicio_(std::chrono::steady_clock::now()) {}
  double Segundos() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio_).count();
  }

 private:
  std::chrono::steady_clock::time_point inicio_;
};

// Output bytes per second, and the time per call over the time the copy
// limit takes for the same bytes. The limit is measured again right after
// the case and is the best rate seen so far, since this machine's memcpy
// rate swings widely.
void ContarSaida(benchmark::State& estado, const Cronometro& cronometro, std::size_t unidades) {
  const double segundos = cronometro.Segundos();
  const double n = static_cast<double>(estado.iterations());
  const double bytes = 2.0 * static_cast<double>(unidades);
  estado.SetBytesProcessed(static_cast<std::int64_t>(n * bytes));
  estado.counters["x_copia"] = segundos / n / (bytes / TaxaCopiaAgora());
}

// Time per unit of input (key, code unit), as a counter in seconds.
Counter TempoPor(std::size_t unidades) {
  return Counter(static_cast<double>(unidades),
                 Counter::kIsIterationInvariantRate | Counter::kInvert);
}

// Peak bytes of one call, and its allocations per call over the timing loop.
class Alocacoes {
 public:
  template <class Chamada>
  explicit Alocacoes(const Chamada& chamada) {
    ReiniciarPico();
    chamada();
    pico_ = PicoDesdeReinicio();
    antes_ = AlocacoesDestaThread();
    blocos_antes_ = borlndmm_standin_blocks_made();
  }

  void Contar(benchmark::State& estado, bool pela_exportacao) const {
    const double n = static_cast<double>(estado.iterations());
    estado.counters["aloc"] =
        static_cast<double>(AlocacoesDestaThread().alocacoes - antes_.alocacoes) / n;
    estado.counters["pico"] =
        Counter(static_cast<double>(pico_), Counter::kDefaults, Counter::kIs1024);
    if (pela_exportacao) {
      estado.counters["borlndmm"] =
          static_cast<double>(borlndmm_standin_blocks_made() - blocos_antes_) / n;
    }
  }

 private:
  std::int64_t pico_ = 0;
  ContagemAlocacoes antes_;
  long blocos_antes_ = 0;
};

// The query through the export, for a host's parameter string.
class ChamadaExportada {
 public:
  explicit ChamadaExportada(std::u16string_view json) : parametros_(NovoTexto(json)) {}
  ~ChamadaExportada() {
    LiberarTexto(resultado_);
    LiberarTexto(parametros_);
  }
  ChamadaExportada(const ChamadaExportada&) = delete;
  ChamadaExportada& operator=(const ChamadaExportada&) = delete;

  // The result variable is reused, as a host calling again does: each call
  // frees the previous text when it stores the new one.
  void operator()() { DLLConsultaExecutivaGeral(&resultado_, parametros_); }
  std::u16string_view Resultado() const { return VistaTexto(resultado_); }
  const char16_t* ResultadoBruto() const { return resultado_; }

 private:
  char16_t* parametros_;
  char16_t* resultado_ = nullptr;
};

// ---------------------------------------------------------------------------
// The cases

void LimiteCopia(benchmark::State& estado, std::size_t bloco) {
  std::vector<char> origem(bloco, 'x'), destino(bloco, 'y');
  for (auto _ : estado) {
    std::memcpy(destino.data(), origem.data(), bloco);
    benchmark::DoNotOptimize(destino.data());
    benchmark::ClobberMemory();
  }
  estado.SetBytesProcessed(static_cast<std::int64_t>(estado.iterations() * bloco));
}

// The floor of the whole call (Piso.h): the parameter text scanned, a block
// of the output's size allocated, the output written from its merged pieces
// and the block freed; or one of those alone: the scan, the output in one
// memcpy, its pieces into storage kept.
enum class PartePiso { Tudo, Varredura, Copia, Pecas };

void Piso(benchmark::State& estado, const std::u16string& json, PartePiso parte) {
  const Pecas pecas(json);
  const std::u16string saida = ConsultaExecutivaGeral(json);
  if (saida.size() != pecas.Comprimento()) {
    estado.SkipWithError("the floor's pieces make another text than the call");
    return;
  }
  std::vector<char16_t> guardado(saida.size());
  const std::size_t bytes = BytesTexto(saida.size());
  for (auto _ : estado) {
    switch (parte) {
      case PartePiso::Tudo: {
        benchmark::DoNotOptimize(VarrerAspasEBarras(json));
        auto* bloco = static_cast<char16_t*>(std::malloc(bytes));
        if (bloco == nullptr) throw std::bad_alloc();
        pecas.Escrever(bloco);
        benchmark::DoNotOptimize(bloco);
        benchmark::ClobberMemory();
        std::free(bloco);
        break;
      }
      case PartePiso::Varredura: benchmark::DoNotOptimize(VarrerAspasEBarras(json)); break;
      case PartePiso::Copia:
        std::memcpy(guardado.data(), saida.data(), saida.size() * sizeof(char16_t));
        benchmark::ClobberMemory();
        break;
      case PartePiso::Pecas:
        pecas.Escrever(guardado.data());
        benchmark::ClobberMemory();
        break;
    }
  }
  estado.counters["pecas"] = static_cast<double>(pecas.Quantas());
}

// The whole call through the export. `por_unidade` > 0 adds the time per key
// or per code unit under `contador`.
void Exportada(benchmark::State& estado, const std::u16string& json, const char* contador,
               std::size_t por_unidade) {
  const std::u16string esperado = ConsultaExecutivaGeral(json);
  ChamadaExportada chamada(json);
  Alocacoes alocacoes([&] { chamada(); });
  if (chamada.Resultado() != esperado) {
    estado.SkipWithError("the export's text differs from the core's");
    return;
  }
  Cronometro cronometro;
  for (auto _ : estado) {
    chamada();
    benchmark::ClobberMemory();
  }
  alocacoes.Contar(estado, true);
  ContarSaida(estado, cronometro, esperado.size());
  estado.counters["x_bloco"] =
      static_cast<double>(borlndmm_standin_block_size(BlocoTexto(chamada.ResultadoBruto()))) /
      static_cast<double>(BytesTexto(esperado.size()));
  if (por_unidade > 0) estado.counters[contador] = TempoPor(por_unidade);
}

// The same call on every thread, each with its own parameter string.
void ExportadaThreads(benchmark::State& estado, const std::u16string& json) {
  ChamadaExportada chamada(json);
  for (auto _ : estado) {
    chamada();
    benchmark::ClobberMemory();
  }
  estado.counters["por_thread"] =
      Counter(static_cast<double>(estado.iterations()), Counter::kIsRate | Counter::kAvgThreads);
}

// The composition alone on every thread: no allocation, no shared counter.
// A control for ExportadaThreads: what this machine gives each thread when
// the threads share nothing.
void ComposicaoThreads(benchmark::State& estado, const std::u16string& json) {
  const TConsultaGeralPar par = TConsultaGeralPar::FromJson(json);
  DestinoFixo destino;
  ComporConsulta(par, destino);  // the storage takes the room it is asked for
  for (auto _ : estado) {
    ComporConsulta(par, destino);
    benchmark::ClobberMemory();
  }
  estado.counters["por_thread"] =
      Counter(static_cast<double>(estado.iterations()), Counter::kIsRate | Counter::kAvgThreads);
}

// The core's whole call, std::u16string out: the export less the boundary.
void Chamada(benchmark::State& estado, const std::u16string& json) {
  std::size_t comprimento = 0;
  Alocacoes alocacoes([&] { comprimento = ConsultaExecutivaGeral(json).size(); });
  Cronometro cronometro;
  for (auto _ : estado) benchmark::DoNotOptimize(ConsultaExecutivaGeral(json));
  alocacoes.Contar(estado, false);
  ContarSaida(estado, cronometro, comprimento);
}

// The naive baseline for the whole call: the record mapped with its texts
// copied out, then composed one piece at a time.
void ChamadaIngenua(benchmark::State& estado, const std::u16string& json) {
  const std::u16string esperado = ConsultaExecutivaGeral(json);
  std::u16string texto;
  Alocacoes alocacoes(
      [&] { texto = detalhe::ComporConcatenando(TConsultaGeralPar::FromJson(json)); });
  if (texto != esperado) {
    estado.SkipWithError("the naive text differs from the core's");
    return;
  }
  Cronometro cronometro;
  for (auto _ : estado) {
    benchmark::DoNotOptimize(detalhe::ComporConcatenando(TConsultaGeralPar::FromJson(json)));
  }
  alocacoes.Contar(estado, false);
  ContarSaida(estado, cronometro, esperado.size());
}

// The JSON mapping alone, as the call runs it (texts kept as views).
void Mapeamento(benchmark::State& estado, const std::u16string& json) {
  const std::size_t comprimento = ConsultaExecutivaGeral(json).size();
  Alocacoes alocacoes([&] { detalhe::MapeamentoJson m(json); });
  Cronometro cronometro;
  for (auto _ : estado) {
    detalhe::MapeamentoJson mapeamento(json);
    benchmark::DoNotOptimize(mapeamento.Parametros());
  }
  alocacoes.Contar(estado, false);
  ContarSaida(estado, cronometro, comprimento);
}

// The composition alone: a mapped record in, the text written into storage
// the caller keeps.
void Composicao(benchmark::State& estado, const std::u16string& json) {
  const TConsultaGeralPar par = TConsultaGeralPar::FromJson(json);
  const std::u16string esperado = ConsultaExecutivaGeral(json);
  DestinoFixo destino(esperado.size());
  // Once before it is counted, so that the storage has the room the
  // composition asks for, as a caller's kept storage would.
  ComporConsulta(par, destino);
  Alocacoes alocacoes([&] { ComporConsulta(par, destino); });
  if (destino.Vista() != esperado) {
    estado.SkipWithError("the composed text differs from the whole call's");
    return;
  }
  Cronometro cronometro;
  for (auto _ : estado) {
    ComporConsulta(par, destino);
    benchmark::ClobberMemory();
  }
  alocacoes.Contar(estado, false);
  ContarSaida(estado, cronometro, esperado.size());
}

// The naive baseline for the composition alone: the branch builders over
// one append per piece onto a text that grows by itself.
void ComposicaoIngenua(benchmark::State& estado, const std::u16string& json) {
  const TConsultaGeralPar par = TConsultaGeralPar::FromJson(json);
  const std::u16string esperado = ComporConsulta(par);
  std::u16string texto;
  Alocacoes alocacoes([&] { texto = detalhe::ComporConcatenando(par); });
  if (texto != esperado) {
    estado.SkipWithError("the naive text differs from the core's");
    return;
  }
  Cronometro cronometro;
  for (auto _ : estado) benchmark::DoNotOptimize(detalhe::ComporConcatenando(par));
  alocacoes.Contar(estado, false);
  ContarSaida(estado, cronometro, esperado.size());
}

constexpr std::u16string_view kColunas[] = {u"FMC.EMPRESA", u"FMC.REVENDA"};

void FiltroChaves(benchmark::State& estado, const std::u16string& lista, std::size_t chaves) {
  std::size_t comprimento = 0;
  Alocacoes alocacoes([&] {
    comprimento = MontarFiltroChaves({kColunas[0], kColunas[1]}, lista).size();
  });
  Cronometro cronometro;
  for (auto _ : estado) {
    benchmark::DoNotOptimize(MontarFiltroChaves({kColunas[0], kColunas[1]}, lista));
  }
  alocacoes.Contar(estado, false);
  ContarSaida(estado, cronometro, comprimento);
  estado.counters["s_chave"] = TempoPor(chaves);
}

void FiltroChavesIngenuo(benchmark::State& estado, const std::u16string& lista,
                         std::size_t chaves) {
  const std::u16string esperado = MontarFiltroChaves({kColunas[0], kColunas[1]}, lista);
  std::u16string texto;
  Alocacoes alocacoes([&] {
    texto = detalhe::MontarFiltroChavesConcatenando({kColunas[0], kColunas[1]}, lista);
  });
  if (texto != esperado) {
    estado.SkipWithError("the naive filter differs from the core's");
    return;
  }
  Cronometro cronometro;
  for (auto _ : estado) {
    benchmark::DoNotOptimize(
        detalhe::MontarFiltroChavesConcatenando({kColunas[0], kColunas[1]}, lista));
  }
  alocacoes.Contar(estado, false);
  ContarSaida(estado, cronometro, esperado.size());
  estado.counters["s_chave"] = TempoPor(chaves);
}

// The diagnosis of a text (`forma` none), or its JSON or text form as
// --explain --json and --explain write it (before the tool's output
// conversion). The summary sets it against Chamada on the same text.
enum class FormaDiagnostico { Nenhuma, Json, Texto };

void Diagnostico(benchmark::State& estado, const std::u16string& json, FormaDiagnostico forma) {
  std::size_t saida = 0;
  auto diagnosticar = [&] {
    const DiagnosticoParametros d = DiagnosticarParametros(json);
    switch (forma) {
      case FormaDiagnostico::Nenhuma: benchmark::DoNotOptimize(d.avisos.data()); break;
      case FormaDiagnostico::Json: saida = 2 * DiagnosticoEmJson(d).size(); break;
      case FormaDiagnostico::Texto: saida = ferramenta::Explicar(d, "-").size(); break;
    }
  };
  if (DiagnosticarParametros(json).parametros != TConsultaGeralPar::FromJson(json)) {
    estado.SkipWithError("the diagnosis read another record than the mapping");
    return;
  }
  Alocacoes alocacoes(diagnosticar);
  for (auto _ : estado) diagnosticar();
  alocacoes.Contar(estado, false);
  if (forma != FormaDiagnostico::Nenhuma) {
    estado.counters["saida"] =
        Counter(static_cast<double>(saida), Counter::kDefaults, Counter::kIs1024);
  }
}

// ---------------------------------------------------------------------------
// Registration

struct Tamanhos {
  std::vector<std::size_t> blocos_copia;
  std::vector<std::size_t> chaves;
  std::vector<std::size_t> periodo;
  std::vector<std::size_t> chaves_chamada;   // 0, then `chaves`
  std::vector<std::size_t> periodo_chamada;  // 0, then `periodo`
  std::vector<int> threads;
  std::size_t nome_longo = 0;     // code units of the diagnosis' long unknown name
  std::size_t desconhecidos = 0;  // its unknown members
};

Tamanhos EscolherTamanhos(bool pequeno) {
  Tamanhos t;
  t.blocos_copia = {4 << 10,   16 << 10, 32 << 10, 40 << 10, 64 << 10,
                    256 << 10, 1 << 20,  4 << 20,  16 << 20};
  if (pequeno) {
    t.chaves = {10, 1000};
    t.periodo = {1 << 10};
    t.threads = {1, 2};
    t.nome_longo = 10000;
    t.desconhecidos = 1000;
  } else {
    t.chaves = {10, 1000, 100000, 1000000};
    t.periodo = {1 << 10, 32 << 10, 1 << 20};
    const int nucleos = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    for (int n : {1, 2, 4, 8}) {
      if (n <= nucleos) t.threads.push_back(n);
    }
    t.nome_longo = 10000000;
    t.desconhecidos = 1000000;
  }
  t.chaves_chamada = t.chaves;
  t.chaves_chamada.insert(t.chaves_chamada.begin(), 0);
  t.periodo_chamada = t.periodo;
  t.periodo_chamada.insert(t.periodo_chamada.begin(), 0);
  return t;
}

// The cases' data lives as long as the program, as the registered
// benchmarks refer to it.
struct Dados {
  // The calls' cases, the golden cases not among them, the diagnosis' own.
  std::vector<Caso> casos, casos_golden, casos_diagnostico;
  std::vector<std::u16string> listas, listas_aspas, json_chaves, json_periodo;
};

void Registrar(const Tamanhos& t, Dados& d) {
  using benchmark::RegisterBenchmark;
  for (std::size_t bloco : t.blocos_copia) {
    RegisterBenchmark(("LimiteCopia/" + std::to_string(bloco)).c_str(), LimiteCopia, bloco);
  }
  for (const std::vector<Caso>* casos : {&d.casos, &d.casos_golden}) {
    for (const Caso& c : *casos) {
      RegisterBenchmark(("Exportada/" + c.nome).c_str(), Exportada, std::cref(c.json), "", 0);
    }
  }
  for (const std::vector<Caso>* casos : {&d.casos, &d.casos_golden}) {
    for (const Caso& c : *casos) {
      RegisterBenchmark(("Piso/" + c.nome).c_str(), Piso, std::cref(c.json), PartePiso::Tudo);
      RegisterBenchmark(("PisoVarredura/" + c.nome).c_str(), Piso, std::cref(c.json),
                        PartePiso::Varredura);
      RegisterBenchmark(("PisoCopia/" + c.nome).c_str(), Piso, std::cref(c.json), PartePiso::Copia);
      RegisterBenchmark(("PisoPecas/" + c.nome).c_str(), Piso, std::cref(c.json), PartePiso::Pecas);
    }
  }
  for (const Caso& c : d.casos) {
    RegisterBenchmark(("Chamada/" + c.nome).c_str(), Chamada, std::cref(c.json));
    RegisterBenchmark(("ChamadaIngenua/" + c.nome).c_str(), ChamadaIngenua, std::cref(c.json));
  }
  for (const Caso& c : d.casos) {
    RegisterBenchmark(("Mapeamento/" + c.nome).c_str(), Mapeamento, std::cref(c.json));
    RegisterBenchmark(("Composicao/" + c.nome).c_str(), Composicao, std::cref(c.json));
    RegisterBenchmark(("ComposicaoIngenua/" + c.nome).c_str(), ComposicaoIngenua,
                      std::cref(c.json));
  }

  d.listas.reserve(t.chaves.size());
  d.listas_aspas.reserve(t.chaves.size());
  for (std::size_t n : t.chaves) {
    const std::string sufixo = "/" + std::to_string(n);
    const std::u16string& lista = d.listas.emplace_back(ListaChaves(n));
    const std::u16string& aspas = d.listas_aspas.emplace_back(ListaChavesAspas(n));
    RegisterBenchmark(("MontarFiltroChaves" + sufixo).c_str(), FiltroChaves, std::cref(lista), n);
    RegisterBenchmark(("MontarFiltroChavesAspas" + sufixo).c_str(), FiltroChaves, std::cref(aspas),
                      n);
    RegisterBenchmark(("MontarFiltroChavesIngenuo" + sufixo).c_str(), FiltroChavesIngenuo,
                      std::cref(lista), n);
  }
  // The whole call over the lists and the period fragments, with the call
  // without any (size 0) first: the summary reads the time a key or a code
  // unit adds over it.
  d.json_chaves.reserve(t.chaves.size() + 1);
  d.json_periodo.reserve(t.periodo.size() + 1);
  for (std::size_t n : t.chaves_chamada) {
    const std::u16string& json = d.json_chaves.emplace_back(JsonComChaves(n));
    RegisterBenchmark(("ExportadaChaves/" + std::to_string(n)).c_str(), Exportada, std::cref(json),
                      "s_chave", n);
  }
  for (std::size_t n : t.periodo_chamada) {
    const std::u16string& json = d.json_periodo.emplace_back(JsonComPeriodo(n));
    RegisterBenchmark(("ExportadaPeriodo/" + std::to_string(n)).c_str(), Exportada, std::cref(json),
                      "s_byte", n);
  }
  // The diagnosis of the call's cases and of texts that give it more to say,
  // beside the call that composes the same text; then over the key lists.
  for (const Caso& c : d.casos_diagnostico) {
    RegisterBenchmark(("Chamada/" + c.nome).c_str(), Chamada, std::cref(c.json));
  }
  for (const std::vector<Caso>* casos : {&d.casos, &d.casos_diagnostico}) {
    for (const Caso& c : *casos) {
      RegisterBenchmark(("Diagnostico/" + c.nome).c_str(), Diagnostico, std::cref(c.json),
                        FormaDiagnostico::Nenhuma);
      RegisterBenchmark(("DiagnosticoJson/" + c.nome).c_str(), Diagnostico, std::cref(c.json),
                        FormaDiagnostico::Json);
      RegisterBenchmark(("Explicacao/" + c.nome).c_str(), Diagnostico, std::cref(c.json),
                        FormaDiagnostico::Texto);
    }
  }
  for (std::size_t k = 0; k < t.chaves_chamada.size(); ++k) {
    RegisterBenchmark(("DiagnosticoChaves/" + std::to_string(t.chaves_chamada[k])).c_str(),
                      Diagnostico, std::cref(d.json_chaves[k]), FormaDiagnostico::Nenhuma);
  }
  const Caso& mensal = d.casos[1];
  for (int n : t.threads) {
    RegisterBenchmark(("ExportadaThreads/" + mensal.nome).c_str(), ExportadaThreads,
                      std::cref(mensal.json))
        ->Threads(n)
        ->UseRealTime();
  }
  for (int n : t.threads) {
    RegisterBenchmark(("ComposicaoThreads/" + mensal.nome).c_str(), ComposicaoThreads,
                      std::cref(mensal.json))
        ->Threads(n)
        ->UseRealTime();
  }
}

}  // namespace
}  // namespace qvconsulta::bancada

int main(int argc, char** argv) {
  using namespace qvconsulta::bancada;
  benchmark::Initialize(&argc, argv);
  bool pequeno = false;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--qvconsulta_pequeno") {
      pequeno = true;
      std::copy(argv + i + 1, argv + argc, argv + i);
      --argc;
      --i;
    }
  }
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  const Tamanhos tamanhos = EscolherTamanhos(pequeno);
  const std::vector<TaxaCopia> taxas =
      MedirCopia(tamanhos.blocos_copia, pequeno ? 1 << 20 : 32 << 20, pequeno ? 1 : 10);
  const TaxaCopia melhor =
      *std::max_element(taxas.begin(), taxas.end(), [](const TaxaCopia& a, const TaxaCopia& b) {
        return a.bytes_por_segundo < b.bytes_por_segundo;
      });
  benchmark::AddCustomContext("limite_copia", DescreverLimite(taxas, melhor));
  LembrarTaxaCopia(melhor.bytes_por_segundo);

  Dados dados;
  dados.casos = CasosChamada();
  for (Caso& c : CasosGolden()) {
    const bool dentro = std::any_of(dados.casos.begin(), dados.casos.end(),
                                    [&](const Caso& caso) { return caso.nome == c.nome; });
    if (!dentro) dados.casos_golden.push_back(std::move(c));
  }
  dados.casos_diagnostico = CasosDiagnostico(tamanhos.nome_longo, tamanhos.desconhecidos);
  Registrar(tamanhos, dados);

  Resumo resumo(melhor);
  benchmark::RunSpecifiedBenchmarks(&resumo);
  std::vector<Caso> todos = dados.casos;
  todos.insert(todos.end(), dados.casos_golden.begin(), dados.casos_golden.end());
  todos.insert(todos.end(), dados.casos_diagnostico.begin(), dados.casos_diagnostico.end());
  resumo.Imprimir(todos);
  benchmark::Shutdown();
  return resumo.HouveErro() ? 1 : 0;
}
