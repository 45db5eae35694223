// The one place the JSON reader reaches into how RapidJSON scans. At each
// step of a string, GenericReader calls its private ScanCopyUnescapedString,
// which for a stream of our own does nothing, so that every code unit of a
// string goes through the reader's loop one at a time; between tokens it
// calls SkipWhitespace, whose generic form takes each blank through the
// stream's Peek and Take. Specialized here for the parameter reader's stream,
// the first takes the whole run up to the next quote, backslash or control
// character at once (FluxoTexto::PularSemEscapes), the second the blanks in a
// loop of its own (FluxoTexto::PularBrancos): the reader then finds the
// stream exactly where it would have stood one code unit at a time. The
// first is a private member, so both hold only for the versions they were
// checked against (1.1); any other version reads every code unit through the
// reader's own loops, as does a build with QVCONSULTA_JSON_SEM_VARREDURA.
//
// Included by LeitorJson.cpp once its stream and reader types are defined.
#ifndef QVCONSULTA_SRC_VARREDURAJSON_H_
#define QVCONSULTA_SRC_VARREDURAJSON_H_

#if RAPIDJSON_MAJOR_VERSION == 1 && RAPIDJSON_MINOR_VERSION == 1 && \
    !defined(QVCONSULTA_JSON_SEM_VARREDURA)
#define QVCONSULTA_JSON_VARREDURA 1

template <>
template <>
inline void qvconsulta::detalhe::Leitor::ScanCopyUnescapedString(
    qvconsulta::detalhe::FluxoTexto& entrada, qvconsulta::detalhe::FluxoTexto&) {
  entrada.PularSemEscapes();
}

template <>
inline void rapidjson::SkipWhitespace(qvconsulta::detalhe::FluxoTexto& entrada) {
  entrada.PularBrancos();
}

#endif

#endif  // QVCONSULTA_SRC_VARREDURAJSON_H_
