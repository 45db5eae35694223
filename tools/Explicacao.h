// The diagnosis of a parameter text, written for a person to read.
#ifndef QVCONSULTA_TOOLS_EXPLICACAO_H_
#define QVCONSULTA_TOOLS_EXPLICACAO_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qvconsulta/Diagnostico.h"

namespace qvconsulta::ferramenta {

// UTF-8 lines, one fact per line, in aligned columns: the text's root and what
// follows it, the mapping's outcome, every field with its state, where its
// member stands and its value, unknown members, the query's branches, then
// the stop and the findings in the form compilers write them, so that an
// editor goes to each: `arquivo`:LINE:COLUMN: error|warning|note: ...
// [Code]. Of the unknown members, the first few and their findings are shown
// and the rest counted; the JSON form (DiagnosticoEmJson) has them all.
// `arquivo` names the parameter text ("-" for standard input).
std::string Explicar(const DiagnosticoParametros& diagnostico, std::string_view arquivo);

// One finding as Explicar lists it, on one line.
std::string LinhaAchado(const Aviso& achado, std::string_view arquivo);

// The mapping's stop as Explicar lists it, an error on one line; empty when
// the mapping did not stop.
std::string LinhaParada(const DiagnosticoParametros& diagnostico, std::string_view arquivo);

// An error on one line, as LinhaParada writes one: `arquivo`:LINE:COLUMN:
// error: `mensagem`, without LINE:COLUMN when `onde` is none.
std::string LinhaErro(std::string_view arquivo, const std::optional<PosicaoTexto>& onde,
                      std::string_view mensagem);

// What the mapping of `texto` did wrong, for one line on standard error
// beside the query: a text that holds no JSON object, or a stop; empty when
// it mapped every field.
std::string AvisoDoMapeamento(std::u16string_view texto);

// The same for a query the database refused: where the mapping stopped and
// which fields were never read, those that the refusal's predicting findings
// are about by name ("the mapping stopped at VendaDireta, field 9: Periodo
// and 13 more fields were never read"); empty when it mapped every field.
std::string CamposNaoLidos(const DiagnosticoParametros& diagnostico);

// CamposNaoLidos as an error line of LinhaErro's form, placed where the
// mapping stopped or the text stops being JSON; empty when it mapped every
// field.
std::string LinhaNaoLidos(const DiagnosticoParametros& diagnostico, std::string_view arquivo);

// The stop's sentence: "the mapping stopped at field 9 of 23, VendaDireta:
// VendaDireta is ...", or the reason alone when the text is no object.
// Where it points: the member of the field it stopped at (none without one),
// or the text's start when the text is no object. Only when it stopped.
std::u16string MensagemParada(const DiagnosticoParametros& diagnostico);
std::optional<PosicaoTexto> PosicaoParada(const DiagnosticoParametros& diagnostico);

// A branch's short name: its ORIGEM letter, with "+" and the field that
// adds it for a branch a flag adds ("P", "V+VendaDireta"). Each names one
// branch.
std::string NomeCurtoRamo(Ramo ramo);

// The branch `nome` names: its routine ("MontarRamoPecas") or its short
// name; nothing for another text.
std::optional<Ramo> LerRamo(std::string_view nome);

// A field whose value stands in a branch, and the codes of the findings
// about that value.
struct CampoNoRamo {
  std::u16string_view campo;
  std::vector<CodigoAviso> codigos;
};

// The fields whose values stand in branch `ramo` of the query for the
// diagnosis' record, by the composition's provenance (the branch composed
// whether or not the query holds it), in the order they first stand there,
// those a finding is about first: where to look when the database refuses
// that branch.
std::vector<CampoNoRamo> CamposNoRamo(const DiagnosticoParametros& diagnostico, Ramo ramo);

// The same on one line: "fields in it: DeducoesVeiculos
// (DeducoesVeiculosVazia), Periodo", or "no field's value stands in it".
std::string LinhaCamposNoRamo(const std::vector<CampoNoRamo>& campos);

// How many errors (the mapping's stop), warnings and notes the diagnosis holds.
struct Contagens {
  std::size_t erros = 0, avisos = 0, notas = 0;
};
Contagens Contar(const DiagnosticoParametros& diagnostico);

// The mapping's outcome in a few words: "all 23 fields mapped", "STOPPED at
// field 9 of 23, VendaDireta: it and the 14 fields after it keep their
// defaults", ...
std::u16string Desfecho(const DiagnosticoParametros& diagnostico);

// A field's state as the list of fields names it: "mapped", "missing",
// "STOP", "not read".
std::string_view NomeEstado(EstadoCampo estado);

}  // namespace qvconsulta::ferramenta

#endif  // QVCONSULTA_TOOLS_EXPLICACAO_H_
