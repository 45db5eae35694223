/// @file
/// The composed query in UTF-8, as the command-line tool writes it.
#ifndef QVCONSULTA_CODIFICACAO_H_
#define QVCONSULTA_CODIFICACAO_H_

#include <string>
#include <string_view>

namespace qvconsulta {

/// `texto`, UTF-16 as the composition gives it, in UTF-8: byte for byte what
/// the command-line tool writes for the same text. Every code point takes its
/// UTF-8 form, a surrogate pair the four bytes of the code point it stands
/// for. An unpaired surrogate, which a parameter string may carry into the
/// query (the composition passes strings through unchanged, as UTF-16
/// allows), takes the three bytes of its own code point (U+D800 gives ED A0
/// 80): that is not valid UTF-8, but nothing of the text is lost, and a reader
/// of that generalised form (WTF-8) gets the same code units back. Throws
/// std::bad_alloc when memory runs out.
std::string ParaUtf8(std::u16string_view texto);

}  // namespace qvconsulta

#endif  // QVCONSULTA_CODIFICACAO_H_
