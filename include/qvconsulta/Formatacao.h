// The composed query laid out for people to read and diff.
#ifndef QVCONSULTA_FORMATACAO_H_
#define QVCONSULTA_FORMATACAO_H_

#include <string>
#include <string_view>

namespace qvconsulta {

// `sql` with one clause per line: select, from, where, group by and union on
// lines of their own, the items of a select or from list and the conditions
// joined by and/or at the clause's own level each on a line, subqueries
// indented under their select. Only the blanks between tokens change: a run
// of blanks becomes one space or a line break, and a break may be put after a
// comma or before a keyword. Text in quotes (single, double, back quotes,
// brackets, dollar quotes) and comments stand as they are, a line break in
// the input stays a line break (it may end a -- comment), and no token is
// joined to another: the query means what it meant. Leading and trailing
// blanks are dropped.
std::u16string FormatarConsulta(std::u16string_view sql);

}  // namespace qvconsulta

#endif  // QVCONSULTA_FORMATACAO_H_
