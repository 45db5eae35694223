/// @file
/// The composed query laid out for people to read and diff.
#ifndef QVCONSULTA_FORMATACAO_H_
#define QVCONSULTA_FORMATACAO_H_

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

/// A part [inicio, fim) of a text, in UTF-16 code units.
struct Intervalo {
  std::size_t inicio = 0, fim = 0;

  friend bool operator==(const Intervalo&, const Intervalo&) = default;
};

/// Where parts of `sql` stand in `formatado`, the text FormatarConsulta(sql)
/// wrote (the spans of a query's provenance, say). The layout changes only
/// blanks, so the non-blank code units of both texts are one sequence, and a
/// part stands where its own non-blank code units do: from the first to one
/// past the last, the blanks around them left out. A part that holds none
/// becomes an empty one right after the non-blank code unit before it (at 0
/// when none is). `partes` come in order without overlapping; the result
/// holds one interval for each, in the same order, and none of them overlap.
/// Throws std::invalid_argument when `formatado` is no layout of `sql` (its
/// non-blank code units are others).
std::vector<Intervalo> IntervalosNaFormatacao(std::u16string_view sql,
                                              std::u16string_view formatado,
                                              std::span<const Intervalo> partes);

}  // namespace qvconsulta

#endif  // QVCONSULTA_FORMATACAO_H_
