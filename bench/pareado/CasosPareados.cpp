// The texts the paired driver times, from the benchmark cases (bench/Casos.cpp),
// made by the new build.
#include <algorithm>
#include <optional>

#include "Casos.h"
#include "Operacoes.h"
#include "qvconsulta/interno/Codificacao.h"
#include "qvconsulta/uClassesCompartilhadas.h"

namespace pareado {
namespace {

using namespace qvconsulta;

// `json` with each text member's characters written as \uXXXX escapes, as a
// host's JSON writer that escapes everything outside ASCII letters would:
// the reader decodes every string instead of taking it as it stands.
std::u16string Escapado(const std::u16string& json) {
  const TConsultaGeralPar par = TConsultaGeralPar::FromJson(json);
  std::u16string saida = u"{";
  VisitarCampos(par, [&saida](std::u16string_view nome, const auto& valor) {
    if (saida.size() > 1) saida += u", ";
    detalhe::AnexarJsonTexto(saida, nome);
    saida += u": ";
    if constexpr (std::is_same_v<std::decay_t<decltype(valor)>, std::u16string>) {
      static constexpr char16_t kHex[] = u"0123456789abcdef";
      saida += u'"';
      for (char16_t c : valor) {
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) {
          saida += c;
        } else {
          saida += u"\\u";
          for (int d = 12; d >= 0; d -= 4) saida += kHex[(c >> d) & 0xF];
        }
      }
      saida += u'"';
    } else {
      detalhe::AnexarValorJson(saida, valor);
    }
  });
  return saida + u"}";
}

// `json` laid out one member to a line with a comment before each and a
// trailing comma, as a hand-kept parameter file may be.
std::u16string Comentado(const std::u16string& json) {
  std::u16string saida;
  bool em_texto = false;
  for (std::size_t i = 0; i < json.size(); ++i) {
    const char16_t c = json[i];
    if (em_texto) {
      saida += c;
      if (c == u'\\' && i + 1 < json.size()) {
        saida += json[++i];
      } else if (c == u'"') {
        em_texto = false;
      }
    } else if (c == u'{') {
      saida += u"// parameters\n{\n  /* first */ ";
    } else if (c == u',') {
      saida += u",\n  // next\n  ";
    } else if (c == u'}') {
      saida += u",\n}\n";
    } else {
      saida += c;
      em_texto = c == u'"';
    }
  }
  return saida;
}

}  // namespace

std::vector<std::pair<std::string, std::u16string>> CasosPareados() {
  std::vector<std::pair<std::string, std::u16string>> casos;
  for (bancada::Caso& c : bancada::CasosChamada()) casos.emplace_back(c.nome, std::move(c.json));
  const std::u16string mensal = casos[1].second;
  // The other golden cases (mensal and db2 are among the calls').
  for (bancada::Caso& c : bancada::CasosGolden()) {
    const bool dentro = std::any_of(casos.begin(), casos.end(),
                                    [&](const auto& caso) { return caso.first == c.nome; });
    if (!dentro) casos.emplace_back(c.nome, std::move(c.json));
  }
  casos.emplace_back("escapes", Escapado(mensal));
  casos.emplace_back("comentarios", Comentado(mensal));
  casos.emplace_back("chaves_1000", bancada::JsonComChaves(1000));
  casos.emplace_back("periodo_32k", bancada::JsonComPeriodo(32 << 10));
  return casos;
}

std::vector<Campo> Campos() {
  std::vector<Campo> campos;
  for (std::size_t i = 0; i < kNumeroCampos; ++i) {
    campos.push_back({std::u16string(kNomesCampos[i]), kTiposCampos[i] == TipoCampo::Inteiro ? 'i'
                                                       : kTiposCampos[i] == TipoCampo::Booleano
                                                           ? 'b'
                                                           : 't'});
  }
  return campos;
}

bool DeUtf8(std::string_view bytes, std::u16string& texto) {
  std::size_t posicao = 0;
  std::optional<std::u16string> s = detalhe::DeUtf8(bytes, posicao);
  if (!s) return false;
  texto = std::move(*s);
  return true;
}

}  // namespace pareado
