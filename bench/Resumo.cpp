/*
 * Keeps the time and counters of each benchmark run as it is reported, then derives ratios between
 * runs from them. ReportRuns fills one map keyed by the run's full name and passes a filtered list
 * on to the console table; Imprimir reads that map afterwards, so it has to come after the runs.
 * Its lines find their figures by names built from a family and a case, and a figure that was not
 * measured travels as NaN until it is left out. Renaming a benchmark or a counter therefore drops
 * its figures from the summary without an error.
 */
#include "Resumo.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>

namespace qvconsulta::bancada {
namespace {

// The format must hold exactly one conversion for a double; text beyond 63 characters is cut off.
std::string Formatar(const char* formato, double valor) {
  char s[64];
  std::snprintf(s, sizeof s, formato, valor);
  return s;
}

// The shifts round down to whole units: 40960 bytes give "40 KiB", and 1.5 MiB gives "1 MiB".
std::string Tamanho(std::size_t bytes) {
  return bytes >= (1 << 20) ? std::to_string(bytes >> 20) + " MiB"
                            : std::to_string(bytes >> 10) + " KiB";
}

}  // namespace

std::string DescreverLimite(const TaxaCopia& melhor) {
  return Formatar("%.1f GB/s", melhor.bytes_por_segundo / 1e9) + ", memcpy of " +
         Tamanho(melhor.bloco) + " blocks";
}

std::string DescreverLimite(const std::vector<TaxaCopia>& taxas, const TaxaCopia& melhor) {
  std::string s = DescreverLimite(melhor) + " (GB/s by block:";
  for (const TaxaCopia& t : taxas) {
    s += " " + Tamanho(t.bloco) + " " + Formatar("%.1f", t.bytes_por_segundo / 1e9);
  }
  return s + ")";
}

Resumo::Resumo(const TaxaCopia& limite)
    : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular), limite_(limite) {}

void Resumo::ReportRuns(const std::vector<Run>& runs) {
  for (const Run& r : runs) {
    // A failed run leaves no measurement behind, so its time cannot enter a ratio; the flag stays
    // set for the rest of the program.
    if (r.error_occurred) {
      erro_ = true;
      continue;
    }
    // Repetitions of a benchmark share one name, so the last one overwrites the others here, while
    // their statistics arrive under names with a suffix such as "_median".
    Medicao& m = medicoes_[r.benchmark_name()];
    // CPU time would not show the waiting between threads, so threaded runs are taken by the
    // clock.
    const double tempo = r.threads > 1 ? r.GetAdjustedRealTime() : r.GetAdjustedCPUTime();
    // The adjusted time is per iteration in the run's own unit, and the multiplier is units per
    // second: 3.2 in microseconds gives 3.2 * 1e9 / 1e6 = 3200 ns.
    m.ns_por_chamada = tempo * 1e9 / benchmark::GetTimeUnitMultiplier(r.time_unit);
    for (const auto& [nome, contador] : r.counters) m.contadores[nome] = contador.value;
  }
  // With repetitions, the table shows their medians only.
  std::vector<Run> mostradas;
  for (const Run& r : runs) {
    const bool repetida = r.run_type == Run::RT_Iteration && r.repetitions > 1;
    const bool outra_estatistica = r.run_type == Run::RT_Aggregate && r.aggregate_name != "median";
    if (!repetida && !outra_estatistica) mostradas.push_back(r);
  }
  if (!mostradas.empty()) ConsoleReporter::ReportRuns(mostradas);
}

const Resumo::Medicao* Resumo::Achar(const std::string& nome) const {
  // The median has to be tried first, since the plain name also exists with repetitions and then
  // holds just the last of them.
  auto it = medicoes_.find(nome + "_median");
  if (it == medicoes_.end()) it = medicoes_.find(nome);
  return it == medicoes_.end() ? nullptr : &it->second;
}

// NaN, not zero, stands for a run or counter that is absent, so that it carries through a division
// and can be told from a measured zero.
double Resumo::Contador(const std::string& nome, const char* contador) const {
  const Medicao* m = Achar(nome);
  if (m == nullptr) return NAN;
  auto it = m->contadores.find(contador);
  return it == m->contadores.end() ? NAN : it->second;
}

std::map<std::uint64_t, double> Resumo::Serie(const std::string& familia) const {
  std::map<std::uint64_t, double> serie;
  // The slash keeps a family apart from longer names that begin alike: "MontarFiltroChaves/" does
  // not match "MontarFiltroChavesAspas/100".
  const std::string prefixo = familia + "/";
  for (const auto& [nome, m] : medicoes_) {
    if (nome.compare(0, prefixo.size(), prefixo) != 0) continue;
    const std::string resto = nome.substr(prefixo.size());
    // Only a plain number may follow the family. This passes over "100_median" and the other
    // statistics, which would otherwise be read as further sizes or make stoull fail.
    if (resto.empty() || resto.find_first_not_of("0123456789") != std::string::npos) continue;
    // Looked up again by name instead of read from `m`, so that the median replaces the last
    // repetition when there is one.
    serie[std::stoull(resto)] = Achar(nome)->ns_por_chamada;
  }
  return serie;
}

void Resumo::Imprimir(const std::vector<Caso>& casos) const {
  std::ostream& out = GetOutputStream();
  out << "\nSummary (copy limit at the start " << DescreverLimite(limite_)
      << "; each ratio is to the best limit seen up to the end of its case)\n";

  // Prints one line with a value for each case. An empty string leaves the case out, and the whole
  // line goes when no case has a value, as after a filtered run.
  auto linha_casos = [&](const char* titulo, auto valor) {
    std::string s;
    for (const Caso& c : casos) {
      const std::string v = valor(c);
      if (!v.empty()) s += "  " + c.nome + " " + v;
    }
    if (!s.empty()) out << titulo << ":" << s << "\n";
  };
  // With either side of a ratio missing the quotient is NaN, and this turns it into the empty
  // string that linha_casos skips.
  auto razao = [](double v) { return std::isnan(v) ? std::string() : Formatar("%.2fx", v); };
  auto tempo = [&](const std::string& nome) {
    const Medicao* m = Achar(nome);
    return m == nullptr ? NAN : m->ns_por_chamada;
  };

  linha_casos("composition alone over the copy limit (target 2x)",
              [&](const Caso& c) { return razao(Contador("Composicao/" + c.nome, "x_copia")); });
  linha_casos("whole call through the export over the copy limit (target 4x)",
              [&](const Caso& c) { return razao(Contador("Exportada/" + c.nome, "x_copia")); });
  linha_casos("JSON mapping alone over the copy limit",
              [&](const Caso& c) { return razao(Contador("Mapeamento/" + c.nome, "x_copia")); });
  linha_casos(
      "whole call through the export over its floor (target 2.5x for mensal)",
      [&](const Caso& c) { return razao(tempo("Exportada/" + c.nome) / tempo("Piso/" + c.nome)); });
  linha_casos("pieces the floor writes the query in", [&](const Caso& c) {
    const double v = Contador("Piso/" + c.nome, "pecas");
    return std::isnan(v) ? std::string() : Formatar("%.0f", v);
  });
  linha_casos("result block over a block of exactly its text (target 1.125, or 1 KiB more)",
              [&](const Caso& c) {
                const double v = Contador("Exportada/" + c.nome, "x_bloco");
                return std::isnan(v) ? std::string() : Formatar("%.3f", v);
              });
  linha_casos("allocations per call of the export, operator new + borlndmm blocks (target 0 + 1)",
              [&](const Caso& c) {
                const double n = Contador("Exportada/" + c.nome, "aloc");
                const double b = Contador("Exportada/" + c.nome, "borlndmm");
                return std::isnan(n) ? std::string()
                                     : Formatar("%.0f", n) + " + " + Formatar("%.0f", b);
              });
  linha_casos("naive composer over the composition", [&](const Caso& c) {
    return razao(tempo("ComposicaoIngenua/" + c.nome) / tempo("Composicao/" + c.nome));
  });
  linha_casos("naive whole call over the export", [&](const Caso& c) {
    return razao(tempo("ChamadaIngenua/" + c.nome) / tempo("Exportada/" + c.nome));
  });

  // The diagnosis against the core's call on the same text, which maps and
  // composes it: what --explain costs over running the tool without it.
  auto sobre_chamada = [&](const char* titulo, const std::string& familia) {
    linha_casos(titulo, [&](const Caso& c) {
      return razao(tempo(familia + "/" + c.nome) / tempo("Chamada/" + c.nome));
    });
  };
  sobre_chamada("diagnosis over the call that composes the same text", "Diagnostico");
  sobre_chamada("diagnosis and JSON form (--explain --json) over the same call", "DiagnosticoJson");
  sobre_chamada("diagnosis and text form (--explain) over the same call", "Explicacao");
  linha_casos("peak memory of the diagnosis / with its JSON form, over the text's UTF-16 bytes",
              [&](const Caso& c) {
                // A text of 1000 code units counts as 2000 bytes, so a peak of 5000 bytes shows as
                // 2.5.
                const double bytes = 2.0 * static_cast<double>(c.json.size());
                const double d = Contador("Diagnostico/" + c.nome, "pico") / bytes;
                const double j = Contador("DiagnosticoJson/" + c.nome, "pico") / bytes;
                return std::isnan(d) || std::isnan(j)
                           ? std::string()
                           : Formatar("%.1f", d) + Formatar(" / %.1f", j);
              });
  linha_casos("size of the text form (--explain)", [&](const Caso& c) {
    const double v = Contador("Explicacao/" + c.nome, "saida");
    return std::isnan(v) ? std::string() : Formatar("%.1f KiB", v / 1024);
  });

  // Threaded runs are named ".../real_time/threads:N" (and their
  // statistics ".../threads:N_median" and so on).
  auto threads = [&](const char* titulo, const std::string& familia) {
    // Keyed by the number and not by the name, so that 16 threads come after 8; in the name order
    // of `medicoes_` they would come before.
    std::map<int, double> por_thread;
    for (const auto& [nome, m] : medicoes_) {
      const std::size_t p = nome.rfind("/threads:");
      if (nome.rfind(familia + "/", 0) != 0 || p == std::string::npos) continue;
      // "/threads:" is 9 characters long, so for ".../threads:8" the rest is "8"; for
      // ".../threads:8_median" it is not a number, and Contador finds that median from the plain
      // name.
      const std::string n = nome.substr(p + 9);
      if (n.empty() || n.find_first_not_of("0123456789") != std::string::npos) continue;
      const double v = Contador(nome, "por_thread");
      if (!std::isnan(v)) por_thread[std::stoi(n)] = v;
    }
    // The run with one thread is the divisor of every ratio below, and at(1) would throw without
    // it.
    if (por_thread.count(1) == 0) return;
    out << titulo << ":";
    // With 1000 calls per second on one thread and 900 on each of eight, the entry for 8 ends in
    // 0.90.
    for (const auto& [n, v] : por_thread) {
      out << "  " << n << ": " << Formatar("%.0f/s", v) << " "
          << Formatar("%.2f", v / por_thread.at(1));
    }
    out << "\n";
  };
  threads("calls per second of each thread, over one thread's (target 0.9 at 8)",
          "ExportadaThreads");
  threads("the same for the composition alone (no allocation, nothing shared)",
          "ComposicaoThreads");

  // Per key or code unit; when the family has a run of size 0, the time
  // over that run's (what each key adds to the rest of the call).
  auto serie = [&](const char* titulo, const std::string& familia) {
    std::map<std::uint64_t, double> tempos = Serie(familia);
    double base = 0;
    // The run of size 0 is taken out of the map once its time is the base; left in, it would be
    // divided by its size of zero below.
    if (auto it = tempos.find(0); it != tempos.end()) {
      base = it->second;
      tempos.erase(it);
    }
    // A single size gives nothing to compare, so the line is left out.
    if (tempos.size() < 2) return;
    double menor = INFINITY, maior = 0;
    out << titulo << ":";
    for (const auto& [n, ns] : tempos) {
      // With a base of 500 ns, a run of 100 keys that takes 700 ns gives (700 - 500) / 100 = 2.00
      // ns a key. Without a size 0 run the base is zero, and the fixed cost of a call is spread
      // over the keys.
      const double v = (ns - base) / static_cast<double>(n);
      out << "  " << n << ": " << Formatar("%.2f ns", v);
      menor = std::min(menor, v);
      maior = std::max(maior, v);
    }
    // A few keys can add less than the noise of the rest of the call.
    if (menor > 0) out << "  (largest over smallest " << Formatar("%.2f", maior / menor) << ")";
    out << "\n";
  };
  serie("time per key, MontarFiltroChaves (target 1.5)", "MontarFiltroChaves");
  serie("time per key, MontarFiltroChaves, quoted keys", "MontarFiltroChavesAspas");
  serie("time per key, naive MontarFiltroChaves", "MontarFiltroChavesIngenuo");
  serie("time a key adds to the whole call through the export (target 1.5)", "ExportadaChaves");
  serie("time a period code unit adds to the whole call through the export", "ExportadaPeriodo");
  serie("time a key adds to the diagnosis", "DiagnosticoChaves");
  if (erro_) out << "A case stopped with an error: see the table above.\n";
}

}  // namespace qvconsulta::bancada
