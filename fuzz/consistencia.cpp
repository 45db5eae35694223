// The diagnosis beside the mapping and the composition. Input: the parameter
// text as UTF-16 code units. Whatever the text:
//  - the record the diagnosis reports is the one the mapping gives;
//  - the query is the same composed from the text, before or after a
//    diagnosis, and from the diagnosis' record;
//  - the text ends at its first NUL code unit, if any: what follows it changes
//    neither the record nor the query (the input's own tail, and when it has
//    no NUL, one of the text again after a NUL);
//  - the provenance of the query's spans is the composition's
//    (tests/support/ConferirProveniencia.h says what that means);
//  - the diagnosis notes that a field has no effect exactly when the field
//    is away from its default, no span comes from it, the query is the same
//    with it at its default, and no other finding says why;
//  - the record written as --params writes it (ParametrosEmJson, unpaired
//    surrogates and control characters escaped) reads back to itself.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "Apoio.h"
#include "qvconsulta/Diagnostico.h"
#include "qvconsulta/interno/ValoresJson.h"
#include "qvconsulta/uClassesCompartilhadas.h"
#include "qvconsulta/uConsulta.h"
#include "support/ConferirProveniencia.h"

namespace {

using qvconsulta::ConsultaExecutivaGeral;
using qvconsulta::TConsultaGeralPar;

void ConferirNotas(const qvconsulta::DiagnosticoParametros& d, const std::u16string& sql) {
  for (std::size_t i = 0; i < qvconsulta::kNumeroCampos; ++i) {
    const std::u16string_view campo = qvconsulta::kNomesCampos[i];
    TConsultaGeralPar padrao = d.parametros;
    qvconsulta::PercorrerCampos<std::u16string>(padrao, [&](std::size_t k, auto, auto& v) {
      if (k == i) v = std::remove_cvref_t<decltype(v)>{};
      return k < i;
    });
    bool lido = false, explicado = false, notado = false;
    for (const qvconsulta::Proveniencia& p : d.proveniencias) lido = lido || p.campo == campo;
    for (const qvconsulta::Aviso& a : d.avisos) {
      if (a.campo != campo) continue;
      explicado = explicado || qvconsulta::ExplicaSemEfeito(a.codigo);
      notado = notado || a.codigo == qvconsulta::CodigoAviso::SemEfeito;
    }
    const bool sem_efeito =
        !(padrao == d.parametros) && !lido && qvconsulta::ComporConsulta(padrao) == sql;
    QVC_VERIFICAR(notado == (sem_efeito && !explicado));
  }
}

void ConferirMesmoTexto(const std::u16string& texto, const TConsultaGeralPar& par,
                        const std::u16string& sql) {
  QVC_VERIFICAR(TConsultaGeralPar::FromJson(texto) == par);
  QVC_VERIFICAR(qvconsulta::DiagnosticarParametros(texto).parametros == par);
  QVC_VERIFICAR(ConsultaExecutivaGeral(texto) == sql);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
  const std::u16string texto = qvconsulta::fuzz::TextoDeBytes(dados, tamanho);
  {
    const std::u16string sql = ConsultaExecutivaGeral(texto);
    const TConsultaGeralPar par = TConsultaGeralPar::FromJson(texto);
    const qvconsulta::DiagnosticoParametros d = qvconsulta::DiagnosticarParametros(texto);
    QVC_VERIFICAR(d.parametros == par);
    QVC_VERIFICAR(qvconsulta::ComporConsulta(d.parametros) == sql);
    QVC_VERIFICAR(ConsultaExecutivaGeral(texto) == sql);
    QVC_VERIFICAR(TConsultaGeralPar::FromJson(qvconsulta::ParametrosEmJson(par)) == par);

    const qvconsulta::ConsultaRastreada rastreada = qvconsulta::ConsultaComProveniencia(texto);
    QVC_VERIFICAR(rastreada.sql == sql);
    QVC_VERIFICAR(qvconsulta::teste::ConferirProveniencia(par, rastreada).empty());
    QVC_VERIFICAR(d.proveniencias == rastreada.proveniencias);
    ConferirNotas(d, sql);

    const std::size_t nul = texto.find(u'\0');
    if (nul != std::u16string::npos) {
      ConferirMesmoTexto(texto.substr(0, nul), par, sql);
    } else {
      ConferirMesmoTexto(texto + u'\0' + texto, par, sql);
    }
  }
  QVC_VERIFICAR(qvconsulta::detalhe::ValoresJsonVivos() == 0);
  return 0;
}
