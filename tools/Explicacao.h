// The diagnosis of a parameter text, written for a person to read.
#ifndef QVCONSULTA_TOOLS_EXPLICACAO_H_
#define QVCONSULTA_TOOLS_EXPLICACAO_H_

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

}  // namespace qvconsulta::ferramenta

#endif  // QVCONSULTA_TOOLS_EXPLICACAO_H_
