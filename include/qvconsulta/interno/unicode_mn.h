// Internal to this repository, not installed: Unicode general category Mn
// (non-spacing combining marks), from a table generated out of the Unicode
// data, for the key-list reader and the fuzz target that checks it.
#ifndef QVCONSULTA_INTERNO_UNICODE_MN_H_
#define QVCONSULTA_INTERNO_UNICODE_MN_H_

namespace qvconsulta::detalhe {

// The Unicode version the table was generated from.
extern const char kVersaoUnicodeMn[];

// No mark lies below this code point, so text made of such code needs no
// lookup (the generated table checks it).
inline constexpr char32_t kPrimeiraMarcaMn = 0x0300;

bool EhMarcaNaoEspacante(char32_t c) noexcept;

}  // namespace qvconsulta::detalhe

#endif  // QVCONSULTA_INTERNO_UNICODE_MN_H_
