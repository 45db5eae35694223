// The diagnosis of a parameter text, written for a person to read.
#ifndef QVCONSULTA_TOOLS_EXPLICACAO_H_
#define QVCONSULTA_TOOLS_EXPLICACAO_H_

#include <string>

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

}  // namespace qvconsulta::ferramenta

#endif  // QVCONSULTA_TOOLS_EXPLICACAO_H_
