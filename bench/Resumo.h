// The console table of the benchmarks (with --benchmark_repetitions, the
// medians), followed by a summary of the figures the targets are read from.
#ifndef QVCONSULTA_BENCH_RESUMO_H_
#define QVCONSULTA_BENCH_RESUMO_H_

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Casos.h"
#include "LimiteCopia.h"

namespace qvconsulta::bancada {

// "31.2 GB/s, memcpy of 40 KiB blocks", then the rate of every block size.
std::string DescreverLimite(const TaxaCopia& melhor);
std::string DescreverLimite(const std::vector<TaxaCopia>& taxas, const TaxaCopia& melhor);

class Resumo : public benchmark::ConsoleReporter {
 public:
  // In colour when the output is a terminal, as the library's own reporter.
  explicit Resumo(const TaxaCopia& limite);

  void ReportRuns(const std::vector<Run>& runs) override;

  // The summary, for the cases that ran.
  void Imprimir(const std::vector<Caso>& casos) const;

  // Whether a case stopped with an error (its text was not the expected one).
  bool HouveErro() const { return erro_; }

 private:
  struct Medicao {
    double ns_por_chamada = 0;  // CPU time; real time for threaded runs
    std::map<std::string, double> contadores;
  };

  // The median of repetitions when there are some, else the one run.
  const Medicao* Achar(const std::string& nome) const;
  double Contador(const std::string& nome, const char* contador) const;
  // The time per call of the runs "familia/n", by n.
  std::map<std::uint64_t, double> Serie(const std::string& familia) const;

  TaxaCopia limite_;
  std::map<std::string, Medicao> medicoes_;
  bool erro_ = false;
};

}  // namespace qvconsulta::bancada

#endif  // QVCONSULTA_BENCH_RESUMO_H_
