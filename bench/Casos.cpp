// Parameter texts for the benchmarks, from the golden cases.
#include "Casos.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <type_traits>

#include "qvconsulta/interno/Codificacao.h"

namespace qvconsulta::bancada {
namespace {

// Turns the empty result of DeUtf8 into an exception, so that a case which is not valid UTF-8
// stops the run instead of being measured as some other text.
std::u16string Utf16(std::string_view utf8) {
  std::size_t posicao = 0;
  std::optional<std::u16string> s = detalhe::DeUtf8(utf8, posicao);
  if (!s) throw std::runtime_error("invalid UTF-8 in a benchmark case");
  return *s;
}

// Reads in binary mode so that no line ending is translated and the text holds the bytes of the
// file. The temporary string lives until Utf16 returns, which keeps the view passed to it valid.
std::u16string LerCaso(const char* arquivo) {
  const std::string caminho = std::string(QVCONSULTA_GOLDEN_DIR) + "/" + arquivo;
  std::ifstream f(caminho, std::ios::binary);
  if (!f) throw std::runtime_error("cannot read " + caminho);
  return Utf16(std::string(std::istreambuf_iterator<char>(f), {}));
}

// Starts from mensal.json, so the lists and the period stay as they are there and just the flags
// differ.
TConsultaGeralPar SemFlags() {
  TConsultaGeralPar par = TConsultaGeralPar::FromJson(LerCaso("mensal.json"));
  par.VendasInternas = false;
  par.Separa_Val_Industrializacao = false;
  par.nf_honda = false;
  par.Nao_Subtrair_Franquia = false;
  par.SomarPCC_Servicos = false;
  par.VendaDireta = false;
  par.OutrosServicos = false;
  par.OutrosServicosDevolucao = false;
  return par;
}

// Company 100 to 999, branch 10 to 99: every key has six characters.
std::u16string Chave(std::size_t i) {
  // The company moves fastest: 0 gives "100.10", 899 gives "999.10" and 900 gives "100.11". The
  // keys repeat from 81000 (900 * 90) on.
  std::string s = std::to_string(100 + i % 900) + "." + std::to_string(10 + i / 900 % 90);
  return std::u16string(s.begin(), s.end());
}

// `json` with `membros` added after its last member.
std::u16string ComMembros(std::u16string json, std::u16string_view membros) {
  // The last brace closes the outer object, so nested ones do not matter. `membros` has to bring
  // its own leading comma.
  const std::size_t fim = json.rfind(u'}');
  if (fim == std::u16string::npos) throw std::runtime_error("a benchmark case is no object");
  json.insert(fim, membros);
  return json;
}

}  // namespace

std::vector<Caso> CasosChamada() {
  return {{"sem_flags", ParametrosEmJson(SemFlags())},
          {"mensal", LerCaso("mensal.json")},
          {"db2", LerCaso("db2.json")}};
}

std::vector<Caso> CasosGolden() {
  std::vector<Caso> casos;
  for (const auto& e : std::filesystem::directory_iterator(QVCONSULTA_GOLDEN_DIR)) {
    if (e.path().extension() != ".json") continue;
    const std::string nome = e.path().filename().string();
    casos.push_back({e.path().stem().string(), LerCaso(nome.c_str())});
  }
  if (casos.empty()) throw std::runtime_error("no golden case in " QVCONSULTA_GOLDEN_DIR);
  // A directory iterator gives its entries in no specified order; sorting makes it the same on
  // every machine.
  std::sort(casos.begin(), casos.end(),
            [](const Caso& a, const Caso& b) { return a.nome < b.nome; });
  return casos;
}

std::u16string ListaChaves(std::size_t n) {
  std::u16string lista;
  for (std::size_t i = 0; i < n; ++i) {
    if (i != 0) lista += u',';
    lista += Chave(i);
  }
  return lista;
}

std::u16string ListaChavesAspas(std::size_t n) {
  std::u16string lista;
  for (std::size_t i = 0; i < n; ++i) {
    if (i != 0) lista += u',';
    const std::u16string chave = Chave(i);
    const std::size_t ponto = chave.find(u'.');
    // A reader that halves the doubled quotes gets 123.'A "45", B' as one item, with its first dot
    // still after the company.
    lista += u"\"" + chave.substr(0, ponto) + u".'A \"\"" + chave.substr(ponto + 1) + u"\"\", B'\"";
  }
  return lista;
}

std::u16string JsonComChaves(std::size_t n) {
  TConsultaGeralPar par = SemFlags();
  par.EmpresaRevenda = ListaChaves(n);
  return ParametrosEmJson(par);
}

std::u16string JsonComPeriodo(std::size_t n) {
  TConsultaGeralPar par = TConsultaGeralPar::FromJson(LerCaso("mensal.json"));
  constexpr std::u16string_view kFaixa = u"'2024-03-01' and '2024-03-31' ";
  par.Periodo.clear();
  while (par.Periodo.size() < n) par.Periodo += kFaixa;
  // The loop overshoots by less than one range of 30 code units: for 4096 it stops at 4110, and
  // the cut may fall inside a date.
  par.Periodo.resize(n);
  return ParametrosEmJson(par);
}

std::vector<Caso> CasosDiagnostico(std::size_t comprimento, std::size_t membros) {
  const std::u16string mensal = LerCaso("mensal.json");
  std::u16string longo = u",\"" + std::u16string(comprimento, u'x') + u"\": 1";
  std::u16string extras;
  for (std::size_t i = 0; i < membros; ++i) {
    std::string numero = std::to_string(i);
    // Pads to seven digits, 12 becoming "0000012"; a longer number stays whole.
    numero.insert(0, numero.size() < 7 ? 7 - numero.size() : 0, '0');
    extras += u",\"Extra" + std::u16string(numero.begin(), numero.end()) + u"\": 0";
  }
  return {{"nome_longo", ComMembros(mensal, longo)}, {"desconhecidos", ComMembros(mensal, extras)}};
}

}  // namespace qvconsulta::bancada
