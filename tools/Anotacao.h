// The laid-out query with its provenance, for people: annotated as text
// (--pretty --annotate), and the pieces the page of --explain --html shares
// with it.
#ifndef QVCONSULTA_TOOLS_ANOTACAO_H_
#define QVCONSULTA_TOOLS_ANOTACAO_H_

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "qvconsulta/Formatacao.h"
#include "qvconsulta/uConsulta.h"

namespace qvconsulta::ferramenta {

// When to colour: --color=always|never|auto.
enum class QuandoColorir : unsigned char { Sempre, Nunca, Auto };

// WHEN as GNU tools take it: always, yes, force; never, no, none; auto,
// tty, if-tty. Nothing for another word.
std::optional<QuandoColorir> LerQuandoColorir(std::string_view quando);

// Whether to colour: always and never say so; auto colours a terminal,
// unless NO_COLOR (`no_color`, null when unset) is set and not empty.
bool Colorir(QuandoColorir quando, bool terminal, const char* no_color);

// Whether standard output is a terminal that shows colour: on Windows, a
// console that takes escape sequences (asked for them); elsewhere a
// terminal whose TERM is set and not "dumb".
bool SaidaEmTerminal();

// `s` for a person's screen: every control character but the line feed and
// the tab (C0, DEL, C1), and every unpaired surrogate, written \uXXXX, so
// that nothing of the query reaches a terminal or a page as anything but
// text. Handed to `destino` in pieces, the runs between escapes as views of
// `s`, or as one text.
void Visivel(std::u16string_view s, const DestinoFormatacao& destino);
std::u16string Visivel(std::u16string_view s);

// The query laid out (FormatarConsulta) and where each span of its
// provenance stands there (IntervalosNaFormatacao).
struct ConsultaFormatada {
  std::u16string texto;
  std::vector<Intervalo> trechos;  // one for each span, in order
};
ConsultaFormatada Formatar(std::u16string_view sql, std::span<const Proveniencia> proveniencias);

// The fields whose values the spans of `ramo` are, each once, in the order
// they first stand there.
std::vector<std::u16string_view> CamposLidos(std::span<const Proveniencia> proveniencias,
                                             Ramo ramo);

// The laid-out query for reading, not for running: each branch headed by a
// comment line with its routine, its place, its ORIGEM letter, why the
// query holds it and the fields it reads; each span with a field marked
// «Field: value»; after it, a comment line for each branch the query leaves
// out. With `cor`, the same text with SGR colours: the heads bold cyan,
// each field's marks in a colour of its own. Ends with a line feed. Handed
// to `destino` piece by piece (the layout is held, the annotated text is
// not), or as one text.
void Anotar(const ConsultaRastreada& consulta, bool cor, const DestinoFormatacao& destino);
std::u16string Anotar(const ConsultaRastreada& consulta, bool cor);

}  // namespace qvconsulta::ferramenta

#endif  // QVCONSULTA_TOOLS_ANOTACAO_H_
