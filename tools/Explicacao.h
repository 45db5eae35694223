// The diagnosis of a parameter text, written for a person to read.
#ifndef QVCONSULTA_TOOLS_EXPLICACAO_H_
#define QVCONSULTA_TOOLS_EXPLICACAO_H_

#include <string>
#include <string_view>

#include "qvconsulta/Diagnostico.h"

namespace qvconsulta::ferramenta {

// UTF-8 lines, one fact per line, in aligned columns: the text's root and what
// follows it, the mapping's outcome, every field with its state and value,
// unknown members, the query's branches, then the warnings and notes. Of the
// unknown members, the first few and their findings are shown and the rest
// counted; the JSON form (DiagnosticoEmJson) has them all.
std::string Explicar(const DiagnosticoParametros& diagnostico);

// One finding as Explicar lists it: its severity, code and message on one line.
std::string LinhaAchado(const Aviso& achado);

// What the mapping of `texto` did wrong, for one line on standard error
// beside the query: a text that holds no JSON object, or a stop; empty when
// it mapped every field.
std::string AvisoDoMapeamento(std::u16string_view texto);

// The same for a query the database refused: where the mapping stopped and
// which fields were never read, those that the refusal's predicting findings
// are about by name ("the mapping stopped at VendaDireta, field 9: Periodo
// and 13 more fields were never read"); empty when it mapped every field.
std::string CamposNaoLidos(const DiagnosticoParametros& diagnostico);

}  // namespace qvconsulta::ferramenta

#endif  // QVCONSULTA_TOOLS_EXPLICACAO_H_
