/// @file
/// Key-tuple filters: "1.2,3.4" over (FMC.EMPRESA, FMC.REVENDA) becomes
/// ((FMC.EMPRESA = 1 and FMC.REVENDA = 2 ) or ( FMC.EMPRESA = 3 and FMC.REVENDA = 4)).
#ifndef QVCONSULTA_ZEBUTILS_H_
#define QVCONSULTA_ZEBUTILS_H_

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace qvconsulta {

/// Splits a comma list the way the host platform's string list reads one:
/// commas and blanks (codes 1 to 32) separate, double quotes quote (with
/// doubled quotes inside), code 0 ends the text. Items come back in order,
/// empty and duplicate items included, quoted items unquoted.
std::vector<std::u16string> DividirListaChaves(std::u16string_view lista);

/// The or-of-ands condition for the keys of `lista` over `colunas` (at least
/// one). The k-th column takes the k-th dotted part of a key; a key with fewer
/// parts repeats its last part. Values are inserted as written, unquoted.
/// A list with no items gives "((1 = 0))", a condition that selects nothing.
std::u16string MontarFiltroChaves(std::initializer_list<std::u16string_view> colunas,
                                  std::u16string_view lista);

}  // namespace qvconsulta

#endif  // QVCONSULTA_ZEBUTILS_H_
