// The paired driver: two builds of the library in one program, compared on
// one core.
//
// Timing (the default): each operation (the mapping, the composition, the
// whole call through the export) on each case runs a sample of the same
// number of calls in each build, the two in random order, the pairs of all
// operations and cases in a fresh random order every round. A round's ratio
// is the new build's time over the old one's; the table gives the median of
// the rounds' ratios and their quartiles and extremes. Calls are chosen so
// that a sample of the old build takes about --alvo-ms.
//
// --diferencial PATH...: runs both builds over the texts of Entradas.h and
// compares what they make of each: the mapping's observables (with and
// without the unknown names), the record, the diagnosis' JSON form (unless
// --sem-diagnostico), the query of the core and the query through the
// export. Exits with 1 at the first texts that differ (up to ten shown),
// but for a text that holds what this version reads otherwise than the
// base on purpose (LidoDeOutroModo), which is counted.
//
// Exits with 2 on wrong options.
#include <sched.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "Entradas.h"
#include "Operacoes.h"

namespace pareado {
namespace {

struct Opcoes {
  std::size_t rodadas = 100;
  double alvo_ms = 2;
  std::uint64_t semente = 1;
  std::vector<std::string> casos, operacoes;
  std::string antigo = "old", novo = "new";
  std::string registro;
  std::vector<std::string> tabelas;  // none, or the records of the two programs
  bool diferencial = false;
  bool diagnostico = true;
  std::size_t mutacoes = 300;
  std::size_t geradas = 500000;
  std::size_t aninhamento = 1000000;
  std::vector<std::string> caminhos;
};

[[noreturn]] void Uso(const char* erro) {
  std::fprintf(stderr,
               "qvconsulta_pareado: %s\n"
               "usage: qvconsulta_pareado [--rodadas N] [--alvo-ms X] [--semente N]\n"
               "         [--casos a,b] [--operacoes Mapeamento,Composicao,Exportada]\n"
               "         [--antigo NAME] [--novo NAME] [--registro FILE]\n"
               "       qvconsulta_pareado --tabela FILE FILE [--antigo NAME] [--novo NAME]\n"
               "       qvconsulta_pareado --diferencial [--sem-diagnostico] [--mutacoes N]\n"
               "         [--geradas N] [--aninhamento N] [--semente N] PATH...\n",
               erro);
  std::exit(2);
}

std::vector<std::string> Lista(const char* s) {
  std::vector<std::string> itens;
  std::string atual;
  for (; *s != '\0'; ++s) {
    if (*s == ',') {
      itens.push_back(atual);
      atual.clear();
    } else {
      atual += *s;
    }
  }
  itens.push_back(atual);
  return itens;
}

Opcoes LerOpcoes(int argc, char** argv) {
  Opcoes o;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    auto valor = [&]() -> const char* {
      if (i + 1 >= argc) Uso("an option lacks its value");
      return argv[++i];
    };
    auto numero = [&]() -> std::size_t {
      char* fim = nullptr;
      const char* v = valor();
      const unsigned long long n = std::strtoull(v, &fim, 10);
      if (*v == '\0' || *fim != '\0') Uso("a count is no number");
      return static_cast<std::size_t>(n);
    };
    if (a == "--rodadas") {
      o.rodadas = numero();
    } else if (a == "--alvo-ms") {
      o.alvo_ms = std::atof(valor());
    } else if (a == "--semente") {
      o.semente = numero();
    } else if (a == "--casos") {
      o.casos = Lista(valor());
    } else if (a == "--operacoes") {
      o.operacoes = Lista(valor());
    } else if (a == "--antigo") {
      o.antigo = valor();
    } else if (a == "--novo") {
      o.novo = valor();
    } else if (a == "--registro") {
      o.registro = valor();
    } else if (a == "--tabela") {
      o.tabelas = {valor(), valor()};
    } else if (a == "--diferencial") {
      o.diferencial = true;
    } else if (a == "--sem-diagnostico") {
      o.diagnostico = false;
    } else if (a == "--mutacoes") {
      o.mutacoes = numero();
    } else if (a == "--geradas") {
      o.geradas = numero();
    } else if (a == "--aninhamento") {
      o.aninhamento = numero();
    } else if (a.starts_with("--")) {
      Uso("unknown option");
    } else {
      o.caminhos.emplace_back(a);
    }
  }
  if (o.rodadas == 0 || !(o.alvo_ms > 0)) Uso("rounds and the sample time must be positive");
  if (!o.caminhos.empty() && !o.diferencial) Uso("paths are for --diferencial");
  return o;
}

bool Escolhido(const std::vector<std::string>& escolhidos, const std::string& nome) {
  return escolhidos.empty() ||
         std::find(escolhidos.begin(), escolhidos.end(), nome) != escolhidos.end();
}

// ---------------------------------------------------------------------------
// Timing

using Relogio = std::chrono::steady_clock;
using Operacao = void (Preparado::*)(std::size_t);

// One operation on one case: each round's time per call in each build.
struct Serie {
  std::string operacao, caso;
  std::array<std::vector<double>, 2> ns;
  std::vector<double> razoes;  // new / old
};

struct Medida {
  Serie serie;
  Operacao operar;
  std::size_t caso;  // index into the cases
  std::size_t vezes = 1;
};

double Amostra(Preparado& p, Operacao operar, std::size_t vezes) {
  (p.*operar)(1);
  const Relogio::time_point inicio = Relogio::now();
  (p.*operar)(vezes);
  return std::chrono::duration<double, std::nano>(Relogio::now() - inicio).count();
}

std::size_t Calibrar(Preparado& p, Operacao operar, double alvo_ns) {
  std::size_t vezes = 1;
  for (;;) {
    const double t = Amostra(p, operar, vezes);
    if (t >= alvo_ns / 4 || vezes >= (std::size_t{1} << 30)) {
      return std::max<std::size_t>(
          1, static_cast<std::size_t>(
                 std::ceil(static_cast<double>(vezes) * alvo_ns / std::max(t, 1.0))));
    }
    vezes *= 2;
  }
}

// The value at fraction `q` of the sorted values, between neighbours.
double Quantil(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  const double pos = q * static_cast<double>(v.size() - 1);
  const std::size_t i = static_cast<std::size_t>(pos);
  if (i + 1 >= v.size()) return v.back();
  return v[i] + (v[i + 1] - v[i]) * (pos - static_cast<double>(i));
}

std::string Cpus() {
  cpu_set_t conjunto;
  CPU_ZERO(&conjunto);
  if (sched_getaffinity(0, sizeof conjunto, &conjunto) != 0) return "?";
  std::string s;
  for (int c = 0; c < CPU_SETSIZE; ++c) {
    if (!CPU_ISSET(c, &conjunto)) continue;
    if (!s.empty()) s += ',';
    s += std::to_string(c);
  }
  return s;
}

void Imprimir(const std::vector<Serie>& series, const Opcoes& o, const std::string& como) {
  std::printf("old: %s\nnew: %s\n%s; ratio = new / old time of a round\n\n", o.antigo.c_str(),
              o.novo.c_str(), como.c_str());
  std::printf("%-11s %-12s %7s %10s %10s %8s %8s %8s %8s %8s\n", "operation", "case", "rounds",
              "old ns", "new ns", "median", "p25", "p75", "min", "max");
  for (const Serie& m : series) {
    std::printf("%-11s %-12s %7zu %10.1f %10.1f %8.3f %8.3f %8.3f %8.3f %8.3f\n",
                m.operacao.c_str(), m.caso.c_str(), m.razoes.size(), Quantil(m.ns[0], 0.5),
                Quantil(m.ns[1], 0.5), Quantil(m.razoes, 0.5), Quantil(m.razoes, 0.25),
                Quantil(m.razoes, 0.75), Quantil(m.razoes, 0), Quantil(m.razoes, 1));
  }
}

// One line a round: operation, case, old and new time per call.
void Registrar(const std::vector<Serie>& series, const std::string& arquivo) {
  std::FILE* f = std::fopen(arquivo.c_str(), "w");
  if (f == nullptr) Uso("cannot write the record file");
  for (const Serie& m : series) {
    for (std::size_t r = 0; r < m.razoes.size(); ++r) {
      std::fprintf(f, "%s %s %.17g %.17g\n", m.operacao.c_str(), m.caso.c_str(), m.ns[0][r],
                   m.ns[1][r]);
    }
  }
  if (std::fclose(f) != 0) Uso("cannot write the record file");
}

std::vector<Serie> LerRegistro(const std::string& arquivo) {
  std::vector<Serie> series;
  std::FILE* f = std::fopen(arquivo.c_str(), "r");
  if (f == nullptr) Uso("cannot read a record file");
  char operacao[64], caso[64];
  double ns[2];
  while (std::fscanf(f, "%63s %63s %lf %lf", operacao, caso, &ns[0], &ns[1]) == 4) {
    auto s = std::find_if(series.begin(), series.end(),
                          [&](const Serie& x) { return x.operacao == operacao && x.caso == caso; });
    if (s == series.end()) s = series.insert(series.end(), Serie{operacao, caso, {}, {}});
    for (int v = 0; v < 2; ++v) s->ns[v].push_back(ns[v]);
    s->razoes.push_back(ns[1] / ns[0]);
  }
  std::fclose(f);
  if (series.empty()) Uso("a record file holds no rounds");
  return series;
}

// The rounds of the two programs, each build linked first in one, joined
// pairwise: a joined round's ratio is the geometric mean of the k-th round's
// ratio in each, so that neither place in the program weighs in it.
std::vector<Serie> JuntarRegistros(const std::string& primeiro, const std::string& segundo) {
  std::vector<Serie> series = LerRegistro(primeiro);
  const std::vector<Serie> outras = LerRegistro(segundo);
  for (Serie& s : series) {
    auto o = std::find_if(outras.begin(), outras.end(), [&](const Serie& x) {
      return x.operacao == s.operacao && x.caso == s.caso;
    });
    if (o == outras.end()) Uso("the record files hold other cases");
    const std::size_t n = std::min(s.razoes.size(), o->razoes.size());
    s.razoes.resize(n);
    for (std::size_t r = 0; r < n; ++r) s.razoes[r] = std::sqrt(s.razoes[r] * o->razoes[r]);
    for (int v = 0; v < 2; ++v) s.ns[v].insert(s.ns[v].end(), o->ns[v].begin(), o->ns[v].end());
  }
  return series;
}

// Each case made ready in each build, the two in random order, each after a
// heap block of random size: a text's place in memory (its offset in a page
// against the reader's stack, say) moves a build's time by several percent,
// and fresh places every round make that noise instead of a bias.
class Preparados {
 public:
  Preparados(const std::vector<std::pair<std::string, std::u16string>>& casos,
             const Operacoes* const (&builds)[2])
      : casos_(casos), builds_(builds) {}

  void Renovar(std::mt19937_64& aleatorio) {
    prontos_.clear();
    enchimento_.clear();
    prontos_.resize(2 * casos_.size());
    for (std::size_t c = 0; c < casos_.size(); ++c) {
      const int primeiro = static_cast<int>(aleatorio() & 1);
      for (int k = 0; k < 2; ++k) {
        const int v = k == 0 ? primeiro : 1 - primeiro;
        enchimento_.emplace_back(std::uniform_int_distribution<std::size_t>(1, 8192)(aleatorio));
        prontos_[2 * c + static_cast<std::size_t>(v)].reset(builds_[v]->preparar(casos_[c].second));
      }
    }
  }
  Preparado& operator()(std::size_t caso, int v) {
    return *prontos_[2 * caso + static_cast<std::size_t>(v)];
  }

 private:
  const std::vector<std::pair<std::string, std::u16string>>& casos_;
  const Operacoes* const (&builds_)[2];
  std::vector<std::unique_ptr<Preparado>> prontos_;
  std::vector<std::vector<char>> enchimento_;
};

int Medir(const Opcoes& o) {
  const Operacoes* const builds[2] = {&OperacoesAntigo(), &OperacoesNovo()};
  for (const Operacoes* b : builds) b->anexar();

  std::vector<std::pair<std::string, std::u16string>> casos;
  for (auto& caso : CasosPareados()) {
    if (Escolhido(o.casos, caso.first)) casos.push_back(std::move(caso));
  }
  struct Nomeada {
    const char* nome;
    Operacao operar;
  };
  const Nomeada operacoes[] = {{"Mapeamento", &Preparado::Mapear},
                               {"Composicao", &Preparado::Compor},
                               {"Exportada", &Preparado::Exportar}};
  std::mt19937_64 aleatorio(o.semente);
  Preparados preparados(casos, builds);
  preparados.Renovar(aleatorio);
  std::vector<Medida> medidas;
  for (std::size_t c = 0; c < casos.size(); ++c) {
    Preparado* p[2] = {&preparados(c, 0), &preparados(c, 1)};
    for (Preparado* x : p) {
      x->Compor(1);
      x->Exportar(1);
    }
    if (p[0]->Composto() != p[1]->Composto() || p[0]->Exportado() != p[1]->Exportado() ||
        p[0]->Composto() != p[0]->Exportado()) {
      std::fprintf(stderr, "qvconsulta_pareado: the two builds compose %s differently\n",
                   casos[c].first.c_str());
      return 1;
    }
    for (const Nomeada& op : operacoes) {
      if (Escolhido(o.operacoes, op.nome))
        medidas.push_back({{op.nome, casos[c].first, {}, {}}, op.operar, c, 1});
    }
  }
  if (medidas.empty()) Uso("no case and operation chosen");

  const double alvo_ns = o.alvo_ms * 1e6;
  for (Medida& m : medidas) m.vezes = Calibrar(preparados(m.caso, 0), m.operar, alvo_ns);

  std::vector<std::size_t> ordem(medidas.size());
  for (std::size_t i = 0; i < ordem.size(); ++i) ordem[i] = i;
  for (std::size_t r = 0; r < o.rodadas; ++r) {
    preparados.Renovar(aleatorio);
    std::shuffle(ordem.begin(), ordem.end(), aleatorio);
    for (std::size_t i : ordem) {
      Medida& m = medidas[i];
      const int primeiro = static_cast<int>(aleatorio() & 1);
      double t[2];
      for (int k = 0; k < 2; ++k) {
        const int v = k == 0 ? primeiro : 1 - primeiro;
        t[v] = Amostra(preparados(m.caso, v), m.operar, m.vezes);
      }
      for (int v = 0; v < 2; ++v) m.serie.ns[v].push_back(t[v] / static_cast<double>(m.vezes));
      m.serie.razoes.push_back(t[1] / t[0]);
    }
  }

  std::vector<Serie> series;
  for (Medida& m : medidas) series.push_back(std::move(m.serie));
  if (!o.registro.empty()) {
    Registrar(series, o.registro);
  } else {
    char como[160];
    std::snprintf(como, sizeof como, "on CPU %s, a sample of about %.1f ms", Cpus().c_str(),
                  o.alvo_ms);
    Imprimir(series, o, como);
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Differential run

bool EhDigito(char16_t c) { return c >= u'0' && c <= u'9'; }
bool EhHex(char16_t c) {
  return EhDigito(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Whether `t` holds what this version reads otherwise than the base on
// purpose, wherever it stands: an escaped surrogate, "\uD800" to "\uDFFF"
// (the base refuses an unpaired one, and after one names some errors at
// another place); a run of 19 digits or more (a whole number beyond 64 bits,
// from -9223372036854775809 on, which the base reads as a double or, longer
// than a double holds, refuses);
// an exponent of three digits or more (a number beyond the double's range,
// which the base refuses or reads as infinite).
bool TemLidoDeOutroModo(std::u16string_view t) {
  for (std::size_t i = 0; i < t.size(); ++i) {
    const char16_t c = t[i];
    if (c == u'\\' && i + 5 < t.size() && t[i + 1] == u'u' && (t[i + 2] | 0x20) == u'd' &&
        EhHex(t[i + 3]) && t[i + 3] >= u'8' && EhHex(t[i + 4]) && EhHex(t[i + 5])) {
      return true;
    }
    if (EhDigito(c)) {
      std::size_t fim = i;
      while (fim < t.size() && EhDigito(t[fim])) ++fim;
      if (fim - i >= 19) return true;
      i = fim - 1;
    } else if ((c == u'e' || c == u'E') && i > 0 && EhDigito(t[i - 1])) {
      std::size_t inicio = i + 1;
      if (inicio < t.size() && (t[inicio] == u'+' || t[inicio] == u'-')) ++inicio;
      std::size_t fim = inicio;
      while (fim < t.size() && EhDigito(t[fim])) ++fim;
      if (fim - inicio >= 3) return true;
    }
  }
  return false;
}

// In `t` itself, or in `t` with the escapes of ASCII characters undone: a
// string's content is read again for an Integer or Boolean field, once its
// escapes are (a digit or an "e" may be written \u0065).
bool LidoDeOutroModo(std::u16string_view t) {
  if (TemLidoDeOutroModo(t)) return true;
  std::u16string decodificado;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] == u'\\' && i + 5 < t.size() && t[i + 1] == u'u' && t[i + 2] == u'0' &&
        t[i + 3] == u'0' && EhHex(t[i + 4]) && t[i + 4] < u'8' && EhHex(t[i + 5])) {
      const auto hex = [](char16_t c) { return EhDigito(c) ? c - u'0' : (c | 0x20) - u'a' + 10; };
      decodificado += static_cast<char16_t>(hex(t[i + 4]) << 4 | hex(t[i + 5]));
      i += 5;
    } else {
      decodificado += t[i];
    }
  }
  return TemLidoDeOutroModo(decodificado);
}

class Comparacao {
 public:
  explicit Comparacao(const Opcoes& o) : diagnostico_(o.diagnostico) {
    for (const Operacoes* b : builds_) b->anexar();
  }

  void operator()(std::string_view conjunto, std::u16string_view texto) {
    ++textos_[std::string(conjunto)];
    unidades_ += texto.size();
    if (builds_[1]->mapeados(texto) == campos_) ++completos_;
    for (bool anotar : {false, true}) {
      Comparar(conjunto, anotar ? "mapping with unknown names" : "mapping", texto,
               [anotar, this](const Operacoes& b, std::u16string_view t) {
                 return b.leitura(t, anotar, posicoes_);
               });
    }
    if (diagnostico_) {
      Comparar(conjunto, "diagnosis", texto,
               [](const Operacoes& b, std::u16string_view t) { return b.diagnostico(t); });
    }
    Comparar(conjunto, "query", texto,
             [](const Operacoes& b, std::u16string_view t) { return b.consulta(t); });
    Comparar(conjunto, "export", texto,
             [](const Operacoes& b, std::u16string_view t) { return b.exportada(t); });
  }

  int Relatar() const {
    std::size_t total = 0;
    for (const auto& [conjunto, n] : textos_) {
      std::printf("%-10s %9zu texts\n", conjunto.c_str(), n);
      total += n;
    }
    std::printf("%-10s %9zu texts, %zu code units, %zu comparisons, %zu differ\n", "all", total,
                unidades_, comparacoes_, diferencas_);
    std::printf("%zu comparisons differ where this version reads otherwise on purpose\n",
                intencionais_);
    std::printf("%zu texts map every field\n", completos_);
    std::printf("members' places %s\n",
                posicoes_ ? "compared" : "not compared (the old build has none)");
    return diferencas_ == 0 ? 0 : 1;
  }

  bool Parar() const { return diferencas_ >= 10; }

 private:
  template <class Observar>
  void Comparar(std::string_view conjunto, const char* o, std::u16string_view texto,
                Observar&& observar) {
    ++comparacoes_;
    if (observar(*builds_[0], texto) == observar(*builds_[1], texto)) return;
    if (LidoDeOutroModo(texto)) {
      ++intencionais_;
      return;
    }
    ++diferencas_;
    std::string mostrado;
    for (char16_t c : texto.substr(0, 300)) {
      char b[8];
      if (c >= 0x20 && c < 0x7F && c != '\\') {
        mostrado += static_cast<char>(c);
      } else {
        std::snprintf(b, sizeof b, "\\u%04x", static_cast<unsigned>(c));
        mostrado += b;
      }
    }
    std::printf("DIFFERS (%s, %.*s set, %zu code units): %s\n", o,
                static_cast<int>(conjunto.size()), conjunto.data(), texto.size(), mostrado.c_str());
  }

  const Operacoes* builds_[2] = {&OperacoesAntigo(), &OperacoesNovo()};
  // The places of names and members, when both builds say them.
  bool posicoes_ = builds_[0]->posicoes && builds_[1]->posicoes;
  bool diagnostico_;
  std::map<std::string, std::size_t> textos_;
  std::size_t campos_ = Campos().size();
  std::size_t unidades_ = 0, comparacoes_ = 0, diferencas_ = 0, completos_ = 0, intencionais_ = 0;
};

int Diferencial(const Opcoes& o) {
  Comparacao comparar(o);
  auto receber = [&comparar](std::string_view conjunto, std::u16string_view texto) {
    if (!comparar.Parar()) comparar(conjunto, texto);
  };
  std::vector<std::u16string> sementes;
  Arquivos(o.caminhos, sementes, receber);
  Aninhados(o.aninhamento, receber);
  std::mt19937_64 aleatorio(o.semente);
  Mutacoes(sementes, o.mutacoes, aleatorio, receber);
  Geradas(o.geradas, Campos(), aleatorio, receber);
  std::printf("seed %llu\n", static_cast<unsigned long long>(o.semente));
  return comparar.Relatar();
}

}  // namespace
}  // namespace pareado

int main(int argc, char** argv) {
  const pareado::Opcoes opcoes = pareado::LerOpcoes(argc, argv);
  if (opcoes.diferencial) return pareado::Diferencial(opcoes);
  if (!opcoes.tabelas.empty()) {
    pareado::Imprimir(pareado::JuntarRegistros(opcoes.tabelas[0], opcoes.tabelas[1]), opcoes,
                      "each round's ratio the geometric mean of one round in each link order");
    return 0;
  }
  return pareado::Medir(opcoes);
}
