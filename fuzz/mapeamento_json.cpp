// The JSON mapping alone. Input: the parameter text as UTF-16 code units.
// Whatever the text, the mapping gives a record and releases every JSON
// value; besides:
//  - the fields from the first one that did not map on keep their defaults;
//  - a root that is no object gives the all-default record;
//  - an object root counts only whole: anything after it changes nothing,
//    and the object cut short by one code unit maps to the all-default record;
//  - the record written back as JSON maps onto itself (its texts survive the
//    reader, unpaired surrogates, NUL and control characters included);
//  - the reader's flat pass finds what RapidJSON alone finds, with and
//    without the diagnosis' notes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "Apoio.h"
#include "Json.h"
#include "qvconsulta/interno/MapeamentoJson.h"
#include "qvconsulta/interno/ValoresJson.h"
#include "qvconsulta/uClassesCompartilhadas.h"
#include "support/LeiturasIguais.h"

namespace {

using qvconsulta::TConsultaGeralPar;
using qvconsulta::detalhe::MapeamentoJson;
using qvconsulta::detalhe::ValoresJsonVivos;

// `par` with every field from the `primeiro`-th on (counted from 0) at its default.
TConsultaGeralPar PadraoDesde(TConsultaGeralPar par, std::size_t primeiro) {
  std::size_t i = 0;
  VisitarCampos(par, [&](std::u16string_view, auto& campo) {
    if (i++ >= primeiro) campo = std::decay_t<decltype(campo)>{};
  });
  return par;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
  const std::u16string texto = qvconsulta::fuzz::TextoDeBytes(dados, tamanho);
  QVC_VERIFICAR(qvconsulta::teste::DiferencaDoPlano(texto).empty());
  {
    const MapeamentoJson m(texto);
    const TConsultaGeralPar par = TConsultaGeralPar::FromJson(texto);
    QVC_VERIFICAR(par == PadraoDesde(par, m.CamposMapeados()));

    if (m.Leitura().raiz != qvconsulta::RaizParametros::Objeto) {
      QVC_VERIFICAR(par == TConsultaGeralPar{});
    } else {
      const std::u16string_view objeto =
          std::u16string_view(texto).substr(0, m.Leitura().consumido);
      QVC_VERIFICAR(objeto.ends_with(u'}'));
      QVC_VERIFICAR(TConsultaGeralPar::FromJson(std::u16string(objeto) + u"}]\"x") == par);
      QVC_VERIFICAR(TConsultaGeralPar::FromJson(objeto.substr(0, objeto.size() - 1)) ==
                    TConsultaGeralPar{});
    }

    QVC_VERIFICAR(TConsultaGeralPar::FromJson(qvconsulta::fuzz::ParaJson(par)) == par);
  }
  QVC_VERIFICAR(ValoresJsonVivos() == 0);
  return 0;
}
