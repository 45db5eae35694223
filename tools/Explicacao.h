// The diagnosis of a parameter text, written for a person to read.
#ifndef QVCONSULTA_TOOLS_EXPLICACAO_H_
#define QVCONSULTA_TOOLS_EXPLICACAO_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "qvconsulta/Diagnostico.h"

namespace qvconsulta::ferramenta {

// UTF-8 lines, one fact per line, in aligned columns: the text's root and what
// follows it, the mapping's outcome, every field with its state, where its
// member stands and its value, unknown members, the query's branches, then
// the stop and the findings in the form compilers write them, so that an
// editor goes to each: `arquivo`:LINE:COLUMN: error|warning|note: ...
// [Code]. Of the unknown members, the first few and their findings are shown
// and the rest counted; the JSON form (DiagnosticoEmJson) has them all.
// `arquivo` names the parameter text ("-" for standard input).
std::string Explicar(const DiagnosticoParametros& diagnostico, std::string_view arquivo);

// One finding as Explicar lists it, on one line.
std::string LinhaAchado(const Aviso& achado, std::string_view arquivo);

// The mapping's stop as Explicar lists it, an error on one line; empty when
// the mapping did not stop.
std::string LinhaParada(const DiagnosticoParametros& diagnostico, std::string_view arquivo);

// The stop's sentence: "the mapping stopped at field 9 of 23, VendaDireta:
// VendaDireta is ...", or the reason alone when the text is no object.
// Where it points: the member of the field it stopped at (none without one),
// or the text's start when the text is no object. Only when it stopped.
std::u16string MensagemParada(const DiagnosticoParametros& diagnostico);
std::optional<PosicaoTexto> PosicaoParada(const DiagnosticoParametros& diagnostico);

// How many errors (the mapping's stop), warnings and notes the diagnosis holds.
struct Contagens {
  std::size_t erros = 0, avisos = 0, notas = 0;
};
Contagens Contar(const DiagnosticoParametros& diagnostico);

// The mapping's outcome in a few words: "all 23 fields mapped", "STOPPED at
// field 9 of 23, VendaDireta: it and the 14 fields after it keep their
// defaults", ...
std::u16string Desfecho(const DiagnosticoParametros& diagnostico);

// A field's state as the list of fields names it: "mapped", "missing",
// "STOP", "not read".
std::string_view NomeEstado(EstadoCampo estado);

}  // namespace qvconsulta::ferramenta

#endif  // QVCONSULTA_TOOLS_EXPLICACAO_H_
