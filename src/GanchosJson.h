// The places the JSON reader reaches into RapidJSON beyond its public streams
// and handlers: members of GenericReader specialized for the parameter
// reader's stream. All were written against RapidJSON 1.1, whose private
// members they are.
//
// Two are about what the reader takes. RapidJSON 1.1 refuses valid JSON in
// two places: an escaped surrogate that is no half of a pair (ParseHex4), and
// a number too large for a double (ParseNumber). Their specializations take
// both, so that no build reads a parameter text otherwise.
//
// Two are about speed. At each step of a string, GenericReader calls its
// ScanCopyUnescapedString, which for a stream of our own does nothing, so
// that every code unit of a string goes through the reader's loop one at a
// time; between tokens it calls SkipWhitespace, whose generic form takes each
// blank through the stream's Peek and Take. Specialized here, the first takes
// the whole run up to the next quote, backslash or control character at once
// (FluxoTexto::PularSemEscapes), the second the blanks in a loop of its own
// (FluxoTexto::PularBrancos): the reader then finds the stream exactly where
// it would have stood one code unit at a time. A build with
// QVCONSULTA_JSON_SEM_VARREDURA reads every code unit through the reader's
// own loops instead (and has no flat pass, LeitorPlano in LeitorJson.cpp).
//
// Included by LeitorJson.cpp once its stream, reader and handler types are
// defined.
#ifndef QVCONSULTA_SRC_GANCHOSJSON_H_
#define QVCONSULTA_SRC_GANCHOSJSON_H_

#if !(RAPIDJSON_MAJOR_VERSION == 1 && RAPIDJSON_MINOR_VERSION == 1)
#error "the JSON reader's hooks are written for RapidJSON 1.1"
#endif

// The reader calls this for an escape \uXXXX whose backslash stands at
// `escapeOffset`, and for a high surrogate a second time, for the escape of
// the low one that must follow it; any other surrogate it refuses. A
// surrogate that is no half of a pair comes back as U+FFFD, which the reader
// takes as one code unit as well: of its decoding, the parameter reader
// keeps only the count of code units (the mapping decodes escapes itself,
// Decodificar in LeitorJson.cpp).
template <>
template <>
inline unsigned qvconsulta::detalhe::Leitor::ParseHex4(qvconsulta::detalhe::FluxoTexto& is,
                                                       std::size_t escapeOffset) {
  // The second call comes past the first escape and the "\u" of the next.
  const bool segunda = is.Tell() != escapeOffset + 2;
  unsigned ponto = 0;
  for (int i = 0; i < 4; ++i) {
    const unsigned digito = qvconsulta::detalhe::ValorHex(is.Peek());
    if (digito > 15) {
      RAPIDJSON_PARSE_ERROR_NORETURN(rapidjson::kParseErrorStringUnicodeEscapeInvalidHex,
                                     escapeOffset);
      return 0;
    }
    ponto = ponto << 4 | digito;
    is.Take();
  }
  if (segunda || ponto < 0xD800 || ponto > 0xDFFF || (ponto < 0xDC00 && is.BaixaEscapada())) {
    return ponto;
  }
  return 0xFFFD;
}

// For the handlers the reader is given (the root object's, with each parser,
// and a string's content read again): the reader's own ParseNumber
// through NumeroLido, which hands on a number the reader holds no value for
// by its text; and where the reader gives up on a number as too large for a
// double, LerNumeroExtenso reads it to its end and hands it on the same way.
// The handler is a type, which no parentheses may enclose.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define QVCONSULTA_LER_NUMERO(kFlags, Manipulador)                                                \
  template <>                                                                                     \
  template <>                                                                                     \
  inline void                                                                                     \
  qvconsulta::detalhe::Leitor::ParseNumber<kFlags, qvconsulta::detalhe::FluxoTexto, Manipulador>( \
      qvconsulta::detalhe::FluxoTexto & is, Manipulador & manipulador) {                          \
    const std::size_t inicio = is.Tell();                                                         \
    qvconsulta::detalhe::NumeroLido<Manipulador> lido(manipulador, is, inicio);                   \
    ParseNumber<kFlags>(is, lido);                                                                \
    if (GetParseErrorCode() == rapidjson::kParseErrorNumberTooBig) {                              \
      parseResult_ = qvconsulta::detalhe::LerNumeroExtenso(is, manipulador, inicio);              \
    }                                                                                             \
  }
// NOLINTEND(bugprone-macro-parentheses)
// The root object's handlers by name, each parser with and without the
// diagnosis' notes: a macro argument takes no comma.
namespace qvconsulta::detalhe {
using RaizRecursiva = ManipuladorRaiz<false, false>;
using RaizRecursivaAnotada = ManipuladorRaiz<false, true>;
using RaizIterativa = ManipuladorRaiz<true, false>;
using RaizIterativaAnotada = ManipuladorRaiz<true, true>;
}  // namespace qvconsulta::detalhe
QVCONSULTA_LER_NUMERO(qvconsulta::detalhe::kModo, qvconsulta::detalhe::RaizRecursiva)
QVCONSULTA_LER_NUMERO(qvconsulta::detalhe::kModo, qvconsulta::detalhe::RaizRecursivaAnotada)
QVCONSULTA_LER_NUMERO(qvconsulta::detalhe::kModoIterativo, qvconsulta::detalhe::RaizIterativa)
QVCONSULTA_LER_NUMERO(qvconsulta::detalhe::kModoIterativo,
                      qvconsulta::detalhe::RaizIterativaAnotada)
QVCONSULTA_LER_NUMERO(qvconsulta::detalhe::kModo, qvconsulta::detalhe::ManipuladorEscalar)
#undef QVCONSULTA_LER_NUMERO

#if !defined(QVCONSULTA_JSON_SEM_VARREDURA)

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

#endif  // QVCONSULTA_SRC_GANCHOSJSON_H_
