// The diagnosis as one JSON object, for scripts and for the C API.
#include <cstdint>
#include <optional>
#include <type_traits>

#include "Diagnostico_interno.h"
#include "qvconsulta/interno/Codificacao.h"

namespace qvconsulta {
namespace {

using detalhe::AnexarJsonTexto;
using detalhe::Decimal;
using detalhe::JsonTexto;
using detalhe::Juntar;

// The switch has no default, so a value outside the enumerators falls through to an empty view and
// the output would hold "". The views point at literals, so they stay valid without an owner.
std::u16string_view NomeRaiz(RaizParametros r) {
  switch (r) {
    case RaizParametros::Nenhuma: return u"none";
    case RaizParametros::Nulo: return u"null";
    case RaizParametros::Objeto: return u"object";
    case RaizParametros::Lista: return u"array";
    case RaizParametros::Texto: return u"string";
    case RaizParametros::Numero: return u"number";
    case RaizParametros::Booleano: return u"boolean";
  }
  return {};
}

// "missing" and "null" are kept apart: the first is a member that does not appear, the second one
// given as null. DiagnosticoEmJson writes a null "text" only for the first.
std::u16string_view NomeTipo(TipoMembro t) {
  switch (t) {
    case TipoMembro::Ausente: return u"missing";
    case TipoMembro::Nulo: return u"null";
    case TipoMembro::Booleano: return u"boolean";
    case TipoMembro::Numero: return u"number";
    case TipoMembro::Texto: return u"string";
    case TipoMembro::Objeto: return u"object";
    case TipoMembro::Lista: return u"array";
  }
  return {};
}

std::u16string_view NomeEstado(EstadoCampo e) {
  switch (e) {
    case EstadoCampo::Mapeado: return u"mapped";
    case EstadoCampo::Ausente: return u"missing";
    case EstadoCampo::Parada: return u"stop";
    case EstadoCampo::NaoLido: return u"not_read";
  }
  return {};
}

// A little more than the size of the JSON form when little in it needs
// escaping, so that the object for a text of a million members is written into
// one block instead of being copied each time it outgrows its block.
std::size_t TamanhoJson(const DiagnosticoParametros& d) {
  // The starting 4096 leaves room for the parts written once, whatever the text holds.
  std::size_t n = 4096;
  // Adds without wrapping: when k exceeds what is left up to SIZE_MAX, the sum stays at SIZE_MAX,
  // which the caller's max_size check then turns down.
  auto mais = [&n](std::size_t k) { n = k > SIZE_MAX - n ? SIZE_MAX : n + k; };
  mais(d.erro.size());
  mais(d.resto.size());
  mais(d.parada.size());
  for (const CampoDiagnostico& c : d.campos) {
    mais(c.texto.size());  // as written, and as the value it reads as
    mais(c.texto.size());
  }
  for (const MembroDesconhecido& m : d.desconhecidos) mais(m.nome.size() + 112);
  // The constants allow for an entry's keys, punctuation and numbers. A message of 60 code units
  // with 2 spans adds 60 + 144 + 16 = 220.
  for (const Aviso& a : d.avisos) mais(a.mensagem.size() + 144 + 8 * a.proveniencias.size());
  mais(d.proveniencias.size() * 112);
  return n;
}

// The spans as the member "spans" of an object, one a line.
void AnexarProveniencias(std::u16string& j, const std::vector<Proveniencia>& ps) {
  // An empty list is closed here, because otherwise the last element writes the bracket. Nothing
  // follows the bracket: the caller adds the comma or the closing brace.
  j += ps.empty() ? u"  \"spans\": []" : u"  \"spans\": [\n";
  for (std::size_t k = 0; k < ps.size(); ++k) {
    const Proveniencia& p = ps[k];
    j += Juntar({u"    {\"begin\": ", Decimal(p.inicio), u", \"end\": ", Decimal(p.fim),
                 u", \"branch\": ", p.ramo ? JsonTexto(NomeRamo(*p.ramo)) : u"null",
                 u", \"clause\": \"", NomeClausula(p.clausula), u"\", \"field\": ",
                 p.campo.empty() ? u"null" : JsonTexto(p.campo),
                 k + 1 < ps.size() ? u"},\n" : u"}\n  ]"});
  }
}

// Gives bare members without braces, so that they can stand in an object of their own or among an
// entry's other members.
std::u16string JsonPosicao(const PosicaoTexto& p) {
  return Juntar({u"\"offset\": ", Decimal(p.deslocamento), u", \"line\": ", Decimal(p.linha),
                 u", \"column\": ", Decimal(p.coluna)});
}

// Without a position the three keys are still written, as null, so a reader finds the same members
// in each entry.
std::u16string JsonPosicao(const std::optional<PosicaoTexto>& p) {
  return p ? JsonPosicao(*p) : u"\"offset\": null, \"line\": null, \"column\": null";
}

}  // namespace

std::u16string DiagnosticoEmJson(const DiagnosticoParametros& d) {
  std::u16string j;
  // reserve throws for a length above max_size, so a huge estimate is skipped and the string grows
  // as it is written.
  if (const std::size_t tamanho = TamanhoJson(d); tamanho < j.max_size()) j.reserve(tamanho);
  j += u"{\n";
  j += Juntar({u"  \"root\": \"", NomeRaiz(d.raiz), u"\",\n"});
  j += Juntar({u"  \"consumed\": ", Decimal(d.consumido), u",\n"});
  // The root kind decides here, not whether the error text is empty.
  j += d.raiz == RaizParametros::Nenhuma ? Juntar({u"  \"error\": {", JsonPosicao(d.erro_em),
                                                   u", \"message\": ", JsonTexto(d.erro), u"},\n"})
                                         : u"  \"error\": null,\n";
  j += d.resto.empty() ? u"  \"trailing\": null,\n"
                       : Juntar({u"  \"trailing\": {", JsonPosicao(d.resto_em), u", \"text\": ",
                                 JsonTexto(d.resto), u"},\n"});
  j += Juntar({u"  \"mapped\": ", Decimal(d.campos_mapeados), u",\n"});
  if (d.Parou()) {
    // When the root is no object, no single field caused the stop, so "field" and "position" are
    // null. Otherwise campos_mapeados serves as the index of the stopping field: with 3 mapped,
    // campos[3] is named and its position, counted from 1, is 4.
    const bool campo = d.motivo != MotivoParada::RaizNaoObjeto;
    j += Juntar({u"  \"stop\": {\"reason\": \"", NomeMotivo(d.motivo), u"\", \"field\": ",
                 campo ? JsonTexto(d.campos[d.campos_mapeados].nome) : u"null", u", \"position\": ",
                 campo ? Decimal(d.campos_mapeados + 1) : u"null", u", \"ignored_members\": ",
                 Decimal(d.membros_ignorados), u", \"message\": ", JsonTexto(d.parada), u"},\n"});
  } else {
    j += u"  \"stop\": null,\n";
  }

  j += u"  \"fields\": [\n";
  std::size_t i = 0;
  // The counter i pairs each visited field with its entry in d.campos, so both must keep the same
  // order and d.campos needs kNumeroCampos entries. The same counter decides which entry goes
  // without a comma.
  VisitarCampos(d.parametros, [&](std::u16string_view nome, const auto& valor) {
    const CampoDiagnostico& c = d.campos[i];
    j += Juntar({u"    {\"name\": ", JsonTexto(nome), u", \"state\": \"", NomeEstado(c.estado),
                 u"\", \"member\": \"", NomeTipo(c.tipo), u"\", \"text\": ",
                 c.tipo == TipoMembro::Ausente ? u"null" : JsonTexto(c.texto), u", ",
                 JsonPosicao(c.posicao), u", \"value\": "});
    // The value comes from the mapped record with its own type, while "text" above comes from the
    // diagnosis entry.
    detalhe::AnexarValorJson(j, valor);
    j += ++i < kNumeroCampos ? u"},\n" : u"}\n";
  });
  j += u"  ],\n";

  // One line per unknown member and per finding, of which a text may hold
  // any number: each is written straight into the object.
  j += d.desconhecidos.empty() ? u"  \"unknown_members\": [],\n" : u"  \"unknown_members\": [\n";
  for (std::size_t k = 0; k < d.desconhecidos.size(); ++k) {
    const MembroDesconhecido& m = d.desconhecidos[k];
    j += u"    {\"name\": ";
    AnexarJsonTexto(j, m.nome);
    j += u", \"field\": ";
    if (m.campo.empty()) {
      j += u"null";
    } else {
      AnexarJsonTexto(j, m.campo);
    }
    j += m.so_caixa ? u", \"case_only\": true, " : u", \"case_only\": false, ";
    j += JsonPosicao(m.posicao);
    j += k + 1 < d.desconhecidos.size() ? u"},\n" : u"}\n  ],\n";
  }

  j += u"  \"branches\": [";
  // Here the separator comes before each entry and the bracket is closed after the loop, so an
  // empty list still gives a valid array.
  for (std::size_t k = 0; k < d.ramos.size(); ++k) {
    // The single character gets a terminator so that it converts to a view like the other pieces.
    const char16_t origem[] = {OrigemRamo(d.ramos[k]), u'\0'};
    j += Juntar({k == 0 ? u"\n" : u",\n", u"    {\"origin\": \"", origem, u"\", \"name\": \"",
                 NomeRamo(d.ramos[k]), u"\"}"});
  }
  j += u"\n  ],\n";
  j += Juntar({u"  \"vehicle_form\": \"", d.forma_db2 ? u"DB2" : u"expression", u"\",\n"});

  j += d.avisos.empty() ? u"  \"warnings\": [],\n" : u"  \"warnings\": [\n";
  for (std::size_t k = 0; k < d.avisos.size(); ++k) {
    const Aviso& a = d.avisos[k];
    // Any severity other than Aviso is written as "note".
    j += a.gravidade == Gravidade::Aviso ? u"    {\"severity\": \"warning\", \"code\": \""
                                         : u"    {\"severity\": \"note\", \"code\": \"";
    j += NomeCodigo(a.codigo);
    j += u"\", \"field\": ";
    if (a.campo.empty()) {
      j += u"null";
    } else {
      AnexarJsonTexto(j, a.campo);
    }
    j += u", \"message\": ";
    AnexarJsonTexto(j, a.mensagem);
    j += u", ";
    j += JsonPosicao(a.posicao);
    j += u", \"spans\": [";
    for (std::size_t i = 0; i < a.proveniencias.size(); ++i) {
      j += Juntar({i == 0 ? u"" : u", ", Decimal(a.proveniencias[i])});
    }
    j += k + 1 < d.avisos.size() ? u"]},\n" : u"]}\n  ],\n";
  }
  AnexarProveniencias(j, d.proveniencias);
  j += u",\n";
  // Either a stop or a warning makes this false. It is the last member, so no comma follows.
  j += Juntar({u"  \"strict_ok\": ", d.Parou() || d.TemAvisos() ? u"false" : u"true", u"\n}"});
  return j;
}

// Spans go through AnexarProveniencias, so they have the same form here as in the diagnosis.
std::u16string ConsultaRastreadaEmJson(const ConsultaRastreada& c) {
  std::u16string j = u"{\n  \"sql\": ";
  AnexarJsonTexto(j, c.sql);
  j += u",\n";
  AnexarProveniencias(j, c.proveniencias);
  return j + u"\n}";
}

}  // namespace qvconsulta
