// The diagnosis of a parameter text as one page for a browser
// (--explain --html).
#ifndef QVCONSULTA_TOOLS_PAGINA_H_
#define QVCONSULTA_TOOLS_PAGINA_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qvconsulta/Diagnostico.h"
#include "qvconsulta/Formatacao.h"

namespace qvconsulta::ferramenta {

// One self-contained HTML document (style sheet and script inline, nothing
// fetched: its Content-Security-Policy allows no request and no script but
// its own) about `texto`, the parameter text `diagnostico` is of, named
// `arquivo` ("-" for standard input), in UTF-16:
//  - the verdict: whether the mapping stopped, how many errors, warnings
//    and notes, whether --strict passes;
//  - the findings, each linked to the member and the spans it is about;
//  - the text with each member marked: mapped, where the mapping stopped,
//    never read, ignored (given again later), unknown; and what follows
//    the first value, or where the reader gave up;
//  - the record: each field's value, whether it is the default, where it
//    came from, its spans;
//  - the branches: in the query or not, by which flag, the fields each reads;
//  - the query as --pretty lays it out, in the element id="sql" whose text is
//    exactly that (and its final line feed), each branch a box
//    data-branch="<routine>", each span of a field an element
//    data-field="<field>".
// Pointing at a field's row, member, span or finding lights up the others;
// without its script the page reads the same, and its links go to the
// members and spans. Everything from the text and the query is escaped.
// Handed to `destino` in pieces of some tens of thousands of code units (the
// laid-out query is held, the page is not), or as one text.
//
// With `linhas` (run --by-branch --html), each branch's rows and totals as
// the database gave them for it alone stand in its box's head, with a bar of
// its share of the branches' VALOR_VENDA (an inline SVG that holds no text,
// so that #sql's text stays the layout's), in the table of branches, and
// beside the whole query's in a section of their own.
//
// A branch the database refused alone shows the refusal instead, with the
// fields whose values stand in it (CamposNoRamo); with --merged, the rows
// UNION merged stand in the section of rows.
struct TotaisRamo {
  std::size_t linhas = 0;
  std::string notas, valor, deducao;  // NUMERO_NOTAS, VALOR_VENDA, VAL_DEDUCAO; empty: not numbers
  // The SQLSTATE the database refused it with, and its messages (one a
  // line); empty when it ran.
  std::string recusa, mensagem;
};
struct LinhaUnida {
  std::string ramos;                                // "MontarRamoServicos, MontarRamoRevisaoHonda"
  std::vector<std::optional<std::string>> valores;  // none: null
};
struct LinhasPorRamo {
  std::vector<std::pair<Ramo, TotaisRamo>> ramos;  // in the query's order
  TotaisRamo soma, consulta;  // the sum of the branches that ran, and the whole query's
  bool com_unidas = false;    // --merged: the query's columns and the rows UNION merged
  std::vector<std::string> colunas;
  std::vector<LinhaUnida> unidas;
};
void Pagina(std::u16string_view texto, const DiagnosticoParametros& diagnostico,
            std::string_view arquivo, const DestinoFormatacao& destino,
            const LinhasPorRamo* linhas = nullptr);
std::u16string Pagina(std::u16string_view texto, const DiagnosticoParametros& diagnostico,
                      std::string_view arquivo);

}  // namespace qvconsulta::ferramenta

#endif  // QVCONSULTA_TOOLS_PAGINA_H_
