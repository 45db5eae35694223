/// @file
/// The composed query laid out for people to read and diff.
#ifndef QVCONSULTA_FORMATACAO_H_
#define QVCONSULTA_FORMATACAO_H_

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace qvconsulta {

/// No line of the layout starts further right than this column, however deep
/// the subqueries nest, so that the laid-out text stays linear in the input's
/// length: at most this many blanks and a line break before each token.
inline constexpr std::size_t kRecuoMaximo = 120;

/// Receives the laid-out text piece by piece, in order; the pieces joined are
/// the whole text. A view is valid only during the call.
using DestinoFormatacao = std::function<void(std::u16string_view)>;

/// `sql` with one clause per line: select, from, where, group by and union on
/// lines of their own, the items of a select or from list and the conditions
/// joined by and/or at the clause's own level each on a line, subqueries
/// indented under their select (up to kRecuoMaximo). Only the blanks between
/// tokens change: a blank is a space, tab, LF, CR, FF or VT, and a run of them
/// outside quoted texts ('...', "...", `...`, [...], and $$...$$ or
/// $tag$...$tag$ wherever PostgreSQL reads a dollar quote) and comments (-- up
/// to the next LF, /* up to */) becomes one space or a line break, a line break
/// when it held one (it may end a -- comment). Where two tokens touch, a break
/// may be put after a comma or before a keyword. No token is joined to
/// another: the query means what it meant. Leading and trailing blanks are
/// dropped.
///
/// This form holds no copy of the text: memory beyond `sql` grows only with the
/// nesting of parentheses. An exception `destino` throws leaves through it.
void FormatarConsulta(std::u16string_view sql, const DestinoFormatacao& destino);

/// The same text as one string.
std::u16string FormatarConsulta(std::u16string_view sql);

}  // namespace qvconsulta

#endif  // QVCONSULTA_FORMATACAO_H_
