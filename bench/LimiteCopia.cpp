// memcpy rates by block size. Virtual machines here copy blocks of 16 to
// 40 KiB markedly slower than larger ones, so the limit is taken over several
// sizes, not at the size of one output.
#include "LimiteCopia.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>

namespace qvconsulta::bancada {

std::vector<TaxaCopia> MedirCopia(std::span<const std::size_t> blocos, std::size_t bytes_por_medida,
                                  int repeticoes) {
  const std::size_t maior = *std::max_element(blocos.begin(), blocos.end());
  // Written once, so that no page is first touched while it is timed.
  std::vector<char> origem(maior, 'x');
  std::vector<char> destino(maior, 'y');
  std::vector<TaxaCopia> taxas;
  for (std::size_t bloco : blocos) taxas.push_back({bloco, 0});
  // Round after round over all sizes, so that a slow spell of the machine
  // does not fall on one size alone.
  for (int r = 0; r < repeticoes; ++r) {
    for (TaxaCopia& t : taxas) {
      const std::size_t copias = std::max<std::size_t>(1, bytes_por_medida / t.bloco);
      const auto inicio = std::chrono::steady_clock::now();
      for (std::size_t i = 0; i < copias; ++i) {
        std::memcpy(destino.data(), origem.data(), t.bloco);
        benchmark::DoNotOptimize(destino.data());
        benchmark::ClobberMemory();
      }
      const std::chrono::duration<double> tempo = std::chrono::steady_clock::now() - inicio;
      t.bytes_por_segundo =
          std::max(t.bytes_por_segundo, static_cast<double>(copias * t.bloco) / tempo.count());
    }
  }
  return taxas;
}

namespace {

std::mutex melhor_mutex;
double melhor_taxa = 0;

}  // namespace

void LembrarTaxaCopia(double bytes_por_segundo) {
  std::lock_guard<std::mutex> trava(melhor_mutex);
  melhor_taxa = std::max(melhor_taxa, bytes_por_segundo);
}

double TaxaCopiaAgora() {
  static constexpr std::size_t kBlocos[] = {16 << 10, 32 << 10, 40 << 10, 64 << 10, 256 << 10};
  for (const TaxaCopia& t : MedirCopia(kBlocos, 1 << 20, 5)) LembrarTaxaCopia(t.bytes_por_segundo);
  std::lock_guard<std::mutex> trava(melhor_mutex);
  return melhor_taxa;
}

}  // namespace qvconsulta::bancada
