// The one place the JSON reader reaches into RapidJSON's internals: at each
// step of a string, GenericReader calls its private ScanCopyUnescapedString,
// which for a stream of our own does nothing, so that every code unit of a
// string goes through the reader's loop one at a time. Specialized here for
// the parameter reader's stream, it takes the whole run up to the next quote,
// backslash or control character at once (FluxoTexto::PularSemEscapes): the
// loop then finds there exactly what it would have found one code unit at a
// time. It is a private member, so this holds only for the versions it was
// checked against (1.1); any other version reads every string through the
// reader's own loop, as does a build with QVCONSULTA_JSON_SEM_VARREDURA.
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

#endif

#endif  // QVCONSULTA_SRC_VARREDURAJSON_H_
