// The whole call through the export, against the stand-in borlndmm. Input:
// the parameter text as UTF-16 code units; an odd number of bytes passes it
// as a constant of the host, an even one as a counted block. Whatever the
// text, the call gives one counted block, leaves the parameter text at its
// count and, once the host has released both, no block alive; and the query
// keeps its frame: the parts branch first, then each present branch behind a
// " union " joint, in the fixed order, as the mapped flags say.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "Apoio.h"
#include "Modulo.h"
#include "qvconsulta/uClassesCompartilhadas.h"
#include "support/Tabelas.h"

namespace {

using qvconsulta::TConsultaGeralPar;

// The letter of the branch that starts at `resto`, or 0 when none does.
char16_t Ramo(std::u16string_view resto) {
  constexpr std::u16string_view kFim = u"' as varchar(1)) ORIGEM";
  if (resto.size() < 14 + kFim.size() ||
      (resto.substr(0, 2) != u" s" && resto.substr(0, 2) != u" S") ||
      resto.substr(2, 11) != u"elect cast(" || resto[13] != u'\'' ||
      resto.substr(15, kFim.size()) != kFim) {
    return 0;
  }
  return resto[14];
}

// Whether a parameter text may add " union " of its own. Every text stands
// between fixed pieces, none of which begins or ends with part of the word,
// so only a text that holds the word itself can.
bool TextoComUnion(const TConsultaGeralPar& par) {
  bool com = false;
  VisitarCampos(par, [&com](std::u16string_view, const auto& v) {
    if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::u16string>) {
      com = com || v.find(u"union") != std::u16string::npos;
    }
  });
  return com;
}

// Whether `a` holds the letters of `b` in order, maybe with others between.
bool Subsequencia(std::u16string_view b, std::u16string_view a) {
  std::size_t i = 0;
  for (char16_t c : a) {
    if (i < b.size() && c == b[i]) ++i;
  }
  return i == b.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
  using namespace qvconsulta::fuzz;
  const Modulo& m = Carregado();
  const std::u16string texto = TextoDeBytes(dados, tamanho);
  const long vivos = m.mm.BlocosVivos();
  {
    const Parametros parametros(m, texto, tamanho % 2 == 1);
    char16_t* resultado = nullptr;
    Compor(m, &resultado, parametros.Texto());
    QVC_VERIFICAR(parametros.Intacto());

    const std::u16string_view sql = hospedeiro::Vista(resultado);
    const TConsultaGeralPar par = TConsultaGeralPar::FromJson(texto);
    // The branches' letters, as the branch table and the mapped flags say.
    const std::u16string esperadas =
        qvconsulta::teste::Origens(qvconsulta::teste::RamosDaTabela(par));
    QVC_VERIFICAR(Ramo(sql) == esperadas.front());
    std::u16string juntas;
    for (std::size_t p = sql.find(u" union "); p != sql.npos; p = sql.find(u" union ", p + 1)) {
      juntas += Ramo(sql.substr(p + 7));
    }
    if (TextoComUnion(par)) {
      QVC_VERIFICAR(Subsequencia(std::u16string_view(esperadas).substr(1), juntas));
    } else {
      QVC_VERIFICAR(Ramo(sql) + juntas == esperadas);
    }
    hospedeiro::Soltar(m.mm, resultado);
  }
  QVC_VERIFICAR(m.mm.BlocosVivos() == vivos);
  return 0;
}
