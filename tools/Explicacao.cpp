/*
 * Turns the diagnosis of a parameter text into what the tool prints: a full report, single lines
 * shaped like a compiler's messages, sentences about fields left unread, and the names and fields
 * of branches. Explicar joins the report's sections and takes its closing lines from LinhaParada
 * and LinhaAchado, which also serve alone. The diagnosis arrives ready and is only read, whereas
 * AvisoDoMapeamento starts from the raw text and runs the mapping itself. Printed field numbers
 * start at 1, but campos_mapeados is a zero-based count that doubles as the index of the stopping
 * field, so a root that is no object is ruled out before indexing with it.
 */
#include "Explicacao.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>
#include <vector>

#include "qvconsulta/interno/Codificacao.h"
#include "qvconsulta/interno/MapeamentoJson.h"

namespace qvconsulta::ferramenta {
namespace {

using detalhe::JsonTextoUtf8;
using detalhe::ParaUtf8;

constexpr std::size_t kLarguraNome = 28;    // the longest field name
constexpr std::size_t kLarguraRotulo = 10;  // "trailing", "mapping", ...
// Unknown members listed by name, and their findings shown: the rest are
// counted, so that a text of any number of members gives a page to read.
constexpr std::size_t kDesconhecidosListados = 20;

// Pads to `largura` bytes but never cuts: a longer text pushes the rest of its line to the right
// instead of losing characters. Callers with an empty last column trim the padding themselves.
void Coluna(std::string& out, std::string_view s, std::size_t largura) {
  out += s;
  if (s.size() < largura) out.append(largura - s.size(), ' ');
}

void Fato(std::string& out, std::string_view rotulo, const std::string& texto) {
  out += "  ";
  Coluna(out, rotulo, kLarguraRotulo);
  out += "  ";
  out += texto;
  out += '\n';
}

std::string Num(std::size_t n) { return std::to_string(n); }

// `n` and the noun, singular or plural.
std::string Contagem(std::size_t n, std::string_view um, std::string_view varios) {
  return Num(n) + " " + std::string(n == 1 ? um : varios);
}

std::string Excerto(std::u16string_view s) { return ParaUtf8(detalhe::Excerto(s)); }

// A name in quotes, cut short when long.
std::string Citado(std::u16string_view s) { return ParaUtf8(detalhe::Citar(s)); }

// The first line of what follows the value, cut short when long.
std::string Resto(std::u16string_view s) {
  // Without a line break `quebra` is npos, and substr(0, npos) takes the whole text.
  const std::size_t quebra = s.find(u'\n');
  std::u16string_view linha = s.substr(0, quebra);
  while (!linha.empty() && linha.back() <= u' ') linha.remove_suffix(1);
  std::string out = Excerto(linha);
  // Only visible characters after the break count as more text, so a final newline or blank lines
  // add no dots. For example, "x\r\n y" gives "x ..." and "x\r\n" gives "x".
  const bool mais = quebra != std::u16string_view::npos &&
                    std::any_of(s.begin() + static_cast<std::ptrdiff_t>(quebra), s.end(),
                                [](char16_t c) { return c > u' '; });
  // An excerpt that already ends in dots gets no second set.
  if (mais && !out.ends_with("...")) out += " ...";
  return out;
}

// What the first value of the text is, as every message names it.
std::string_view NomeRaiz(RaizParametros r) {
  switch (r) {
    case RaizParametros::Nenhuma: return "no JSON";
    case RaizParametros::Nulo: return "JSON null";
    case RaizParametros::Objeto: return "a JSON object";
    case RaizParametros::Lista: return "a JSON array, not an object";
    case RaizParametros::Texto: return "a JSON string, not an object";
    case RaizParametros::Numero: return "a JSON number, not an object";
    case RaizParametros::Booleano: return "a JSON boolean, not an object";
  }
  // Reached only by a value outside the enumerators. The switch has no default, so a compiler can
  // warn when a new enumerator lacks its case.
  return {};
}

// Only two roots carry more than their name: a text that is no JSON gives the place and reason of
// the parse error, and an object gives its length.
std::string Raiz(const DiagnosticoParametros& d) {
  std::string s(NomeRaiz(d.raiz));
  if (d.raiz == RaizParametros::Nenhuma) {
    s += " (line " + Num(d.erro_em.linha) + ", column " + Num(d.erro_em.coluna) + ": " +
         ParaUtf8(d.erro) + "), read as null";
  } else if (d.raiz == RaizParametros::Objeto) {
    s += " of " + Num(d.consumido) + " code units";
  }
  return s;
}

// The outcome is always printed; the reason and the count of ignored members follow only after a
// stop.
void Mapeamento(std::string& out, const DiagnosticoParametros& d) {
  Fato(out, "mapping", ParaUtf8(Desfecho(d)));
  if (!d.Parou()) return;
  Fato(out, "why", ParaUtf8(d.parada));
  if (d.membros_ignorados != 0) {
    Fato(out, "ignored",
         Num(d.membros_ignorados) + (d.membros_ignorados == 1 ? " member" : " members") +
             " of the text, given for fields after the stop");
  }
}

// The branches test the exact type of the field, so an integer of another width would go to
// JsonTextoUtf8, not to std::to_string.
template <class V>
std::string Valor(const V& v) {
  if constexpr (std::is_same_v<V, bool>) {
    return v ? "true" : "false";
  } else if constexpr (std::is_same_v<V, std::int32_t>) {
    return std::to_string(v);
  } else {
    return JsonTextoUtf8(v);
  }
}

// "FILE:LINE:COLUMN: ", or "FILE: " without a place.
std::string Lugar(std::string_view arquivo, const std::optional<PosicaoTexto>& p) {
  // "-" is the argument for standard input, and is shown by a name that reads well in a message.
  std::string s(arquivo == "-" ? "<stdin>" : arquivo);
  if (p) s += ":" + Num(p->linha) + ":" + Num(p->coluna);
  return s + ": ";
}

// The parameters matter to two branches, which print the company and branch numbers or mention the
// Honda exclusion; `db2` changes only the vehicle text.
std::string Descricao(Ramo r, const TConsultaGeralPar& p, bool db2) {
  switch (r) {
    case Ramo::Pecas: return "parts invoices";
    case Ramo::Veiculos:
      return db2 ? "vehicle invoices, deduction from the DB2 lateral subquery"
                 : "vehicle invoices, deduction from DeducoesVeiculos";
    case Ramo::VendaDireta:
      return "direct vehicle sales of company " + std::to_string(p.EmpresaPadrao) + ", branch " +
             std::to_string(p.RevendaPadrao);
    case Ramo::Servicos: return "service invoices";
    case Ramo::VendasInternas: return "internal workshop services";
    case Ramo::OutrosServicos:
      return p.nf_honda ? "other services, Honda review invoices left out" : "other services";
    case Ramo::RevisaoHonda: return "Honda review invoices";
    case Ramo::DevolucaoOutrosServicos: return "other-service returns";
  }
  return {};
}

}  // namespace

std::string Explicar(const DiagnosticoParametros& d, std::string_view arquivo) {
  std::string out = "Parameter text\n";
  Fato(out, "root", Raiz(d));
  if (d.raiz != RaizParametros::Nenhuma) {
    Fato(out, "after it",
         d.resto.empty() ? std::string("nothing more")
                         : "ignored text from line " + Num(d.resto_em.linha) + ", column " +
                               Num(d.resto_em.coluna) + ": " + Resto(d.resto));
  }
  Mapeamento(out, d);

  out += "\nFields\n";
  std::size_t i = 0;
  VisitarCampos(d.parametros, [&](std::u16string_view nome, const auto& valor) {
    // Pairs by position: d.campos must hold its entries in the order VisitarCampos visits the
    // fields. The increment here also makes `i` the number printed below, counted from 1.
    const CampoDiagnostico& c = d.campos[i++];
    std::string numero = Num(i);
    // Right-aligns the number in four characters, so field 7 gets three spaces. The subtraction is
    // unsigned and would wrap for a number of five digits.
    out.append(4 - numero.size(), ' ');
    out += numero;
    out += ' ';
    Coluna(out, ParaUtf8(nome), kLarguraNome);
    out += "  ";
    Coluna(out, NomeEstado(c.estado), 8);
    out += "  ";
    Coluna(out, c.posicao ? Num(c.posicao->linha) + ":" + Num(c.posicao->coluna) : "", 7);
    out += "  ";
    const std::string v = Valor(valor);
    Coluna(out, v, 7);
    const bool lido = c.estado == EstadoCampo::Mapeado;
    // The member's own text is shown only when it tells something new: the field was not mapped
    // from it, so the value beside it is not the text's, or it was mapped but prints differently.
    // A text of 5 with a value of 5 adds nothing.
    if (c.tipo != TipoMembro::Ausente && (!lido || ParaUtf8(c.texto) != v)) {
      out += lido ? "  (text: " : "  (text has: ";
      out += Excerto(c.texto);
      out += ')';
    }
    while (out.back() == ' ') out.pop_back();
    out += '\n';
  });

  // Also decides below how many findings about unknown members are shown, so that list and
  // findings stop at the same member.
  const std::size_t listados = std::min(d.desconhecidos.size(), kDesconhecidosListados);
  if (!d.desconhecidos.empty()) {
    out += "\nUnknown members (ignored)\n";
    for (std::size_t k = 0; k < listados; ++k) {
      const MembroDesconhecido& m = d.desconhecidos[k];
      out += "  ";
      // Two more than the field column, for the quotes around the name.
      Coluna(out, Citado(m.nome), kLarguraNome + 2);
      out += "  ";
      Coluna(out, Num(m.posicao.linha) + ":" + Num(m.posicao.coluna), 7);
      if (m.so_caixa) {
        out += "  differs from " + ParaUtf8(m.campo) + " only in letter case";
      } else if (!m.campo.empty()) {
        out += "  is it " + ParaUtf8(m.campo) + "?";
      }
      while (out.back() == ' ') out.pop_back();
      out += '\n';
    }
    if (listados < d.desconhecidos.size()) {
      // Counts, among the members not listed, those with a suggested field, whether they differ in
      // letter case or are merely similar. With 25 unknown members, 20 are listed and this looks
      // at the last 5.
      const std::size_t perto = static_cast<std::size_t>(std::count_if(
          d.desconhecidos.begin() + static_cast<std::ptrdiff_t>(listados), d.desconhecidos.end(),
          [](const MembroDesconhecido& m) { return !m.campo.empty(); }));
      out += "  ... and " + Num(d.desconhecidos.size() - listados) + " more";
      if (perto != 0) out += ", " + Num(perto) + " of them close to a field's name";
      out += " (--explain --json lists them all)\n";
    }
  }

  out += "\nBranches (" + Num(d.ramos.size()) + ", joined by union in this order)\n";
  for (std::size_t k = 0; k < d.ramos.size(); ++k) {
    // The origin's enumerator value is itself the character to print, hence the cast.
    out += "  " + Num(k + 1) + "  " + static_cast<char>(OrigemRamo(d.ramos[k])) + "  ";
    Coluna(out, ParaUtf8(NomeRamo(d.ramos[k])), 34);
    out += "  " + Descricao(d.ramos[k], d.parametros, d.forma_db2) + '\n';
  }

  // Each unknown member draws a finding: those of the members listed above
  // are shown, the rest are counted in one line where the first would stand.
  std::size_t membros = 0, avisos_omitidos = 0;
  // A first pass, because the summary line stands before the omitted findings have been walked.
  // The && keeps `membros` from counting other codes. With 23 such findings, 20 listed and 2
  // warnings among the last 3, it ends with 23 and 2, printed later as "3 more" with "2 warnings,
  // 1 note".
  for (const Aviso& a : d.avisos) {
    if (a.codigo == CodigoAviso::MembroDesconhecido && ++membros > listados) {
      avisos_omitidos += a.gravidade == Gravidade::Aviso ? 1 : 0;
    }
  }
  // The totals include the findings that are only counted below.
  const Contagens n = Contar(d);
  out += "\nErrors: " + Num(n.erros) + ", warnings: " + Num(n.avisos) + ", notes: " + Num(n.notas) +
         '\n';
  out += LinhaParada(d, arquivo);
  std::size_t membro = 0;
  for (const Aviso& a : d.avisos) {
    // Must apply the same test as the first pass, with its own counter, or the summary would
    // disagree with what is left out.
    if (a.codigo == CodigoAviso::MembroDesconhecido && ++membro > listados) {
      if (membro == listados + 1) {
        const std::size_t omitidos = membros - listados;
        const std::size_t notas_omitidas = omitidos - avisos_omitidos;
        std::string partes =
            avisos_omitidos == 0 ? std::string() : Contagem(avisos_omitidos, "warning", "warnings");
        if (notas_omitidas != 0) {
          partes += (partes.empty() ? "" : ", ") + Contagem(notas_omitidas, "note", "notes");
        }
        out += "  ... and " +
               Contagem(omitidos, "more MembroDesconhecido finding",
                        "more MembroDesconhecido findings") +
               " (" + partes + ")\n";
      }
      continue;
    }
    out += LinhaAchado(a, arquivo);
  }
  return out;
}

// A stop is the only error and there is at most one; findings are warnings or notes.
Contagens Contar(const DiagnosticoParametros& d) {
  Contagens n;
  n.erros = d.Parou() ? 1 : 0;
  for (const Aviso& a : d.avisos) ++(a.gravidade == Gravidade::Aviso ? n.avisos : n.notas);
  return n;
}

// The root is tested first because such a stop has no field to name. With 10 fields and 3 mapped,
// a stop reads "field 4 of 10" and "the 6 fields after it".
std::u16string Desfecho(const DiagnosticoParametros& d) {
  using detalhe::Decimal;
  const std::u16string campos = Decimal(kNumeroCampos);
  if (d.motivo == MotivoParada::RaizNaoObjeto) return u"FAILED: every field keeps its default";
  if (d.Parou()) {
    const std::size_t i = d.campos_mapeados;
    return u"STOPPED at field " + Decimal(i + 1) + u" of " + campos + u", " +
           std::u16string(d.campos[i].nome) + u": it and the " + Decimal(kNumeroCampos - 1 - i) +
           u" fields after it keep their defaults";
  }
  // Null or unparsable text is not a stop, yet leaves nothing to map.
  if (d.raiz != RaizParametros::Objeto) return u"no object to map: every field keeps its default";
  return u"all " + campos + u" fields mapped";
}

// The longest name has eight characters, the width of its column in Explicar.
std::string_view NomeEstado(EstadoCampo e) {
  switch (e) {
    case EstadoCampo::Mapeado: return "mapped";
    case EstadoCampo::Ausente: return "missing";
    case EstadoCampo::Parada: return "STOP";
    case EstadoCampo::NaoLido: return "not read";
  }
  return {};
}

std::string LinhaAchado(const Aviso& a, std::string_view arquivo) {
  return Lugar(arquivo, a.posicao) + (a.gravidade == Gravidade::Aviso ? "warning: " : "note: ") +
         ParaUtf8(a.mensagem) + " [" + ParaUtf8(NomeCodigo(a.codigo)) + "]\n";
}

std::string LinhaErro(std::string_view arquivo, const std::optional<PosicaoTexto>& onde,
                      std::string_view mensagem) {
  return Lugar(arquivo, onde) + "error: " + std::string(mensagem) + "\n";
}

// Call only when d.Parou() holds: otherwise campos_mapeados need not be the index of a field. The
// result is empty when the stopping field has no position, and the line then names only the file.
std::optional<PosicaoTexto> PosicaoParada(const DiagnosticoParametros& d) {
  if (d.motivo == MotivoParada::RaizNaoObjeto) return PosicaoTexto{};
  return d.campos[d.campos_mapeados].posicao;
}

std::string LinhaNaoLidos(const DiagnosticoParametros& d, std::string_view arquivo) {
  const std::string nao_lidos = CamposNaoLidos(d);
  if (nao_lidos.empty()) return {};
  // These starting values serve the JSON null root, the case left after the two below.
  std::optional<PosicaoTexto> onde = PosicaoTexto{};
  std::u16string_view codigo = NomeCodigo(CodigoAviso::RaizNula);
  if (d.Parou()) {
    onde = PosicaoParada(d);
    codigo = NomeMotivo(d.motivo);
  } else if (d.raiz == RaizParametros::Nenhuma) {
    onde = d.erro_em;
    codigo = NomeCodigo(CodigoAviso::TextoNaoJson);
  }
  return LinhaErro(arquivo, onde, nao_lidos + " [" + ParaUtf8(codigo) + "]");
}

std::string LinhaParada(const DiagnosticoParametros& d, std::string_view arquivo) {
  if (!d.Parou()) return {};
  return LinhaErro(arquivo, PosicaoParada(d),
                   ParaUtf8(MensagemParada(d)) + " [" + ParaUtf8(NomeMotivo(d.motivo)) + "]");
}

// Adds the field's number and name to the reason, except when the root itself is wrong and no
// field is involved.
std::u16string MensagemParada(const DiagnosticoParametros& d) {
  if (!d.Parou() || d.motivo == MotivoParada::RaizNaoObjeto) return d.parada;
  const std::size_t i = d.campos_mapeados;
  return u"the mapping stopped at field " + detalhe::Decimal(i + 1) + u" of " +
         detalhe::Decimal(kNumeroCampos) + u", " + std::u16string(d.campos[i].nome) + u": " +
         d.parada;
}

// An empty result means that all fields were mapped. The root is checked before the stop, so a
// text without an object is described by its root and not by a field.
std::string AvisoDoMapeamento(std::u16string_view texto) {
  const detalhe::MapeamentoJson m(texto);
  const RaizParametros raiz = m.Leitura().raiz;
  if (raiz != RaizParametros::Objeto) {
    return "the text is " + std::string(NomeRaiz(raiz)) +
           ": every field keeps its default (see --explain)";
  }
  if (m.Motivo() == MotivoParada::Nenhum) return {};
  const std::size_t i = m.CamposMapeados();
  return "the mapping stopped at field " + Num(i + 1) + " of " + Num(kNumeroCampos) + ", " +
         ParaUtf8(kNomesCampos[i]) + ": it and the " + Num(kNumeroCampos - 1 - i) +
         " fields after it keep their defaults (see --explain)";
}

std::string CamposNaoLidos(const DiagnosticoParametros& d) {
  std::string parada;
  std::size_t primeiro = 0;  // the first field never read
  if (d.raiz != RaizParametros::Objeto) {
    parada = "the text is " + std::string(NomeRaiz(d.raiz));
  } else if (d.Parou()) {
    // The stopping field was tried, so the first one never read is the next. For a root that is no
    // object it stays 0, and all fields count as unread.
    primeiro = d.campos_mapeados + 1;
    parada = "the mapping stopped at " + ParaUtf8(d.campos[d.campos_mapeados].nome) + ", field " +
             Num(primeiro);
  } else {
    return {};
  }
  // By name, the fields never read that a finding predicting the refusal is
  // about: their defaults are what the database refused.
  std::vector<std::string> nomeados;
  for (std::size_t i = primeiro; i < kNumeroCampos; ++i) {
    const bool prediz = std::any_of(d.avisos.begin(), d.avisos.end(), [&](const Aviso& a) {
      return PreveRejeicao(a.codigo) && a.campo == d.campos[i].nome;
    });
    if (prediz) nomeados.push_back(ParaUtf8(d.campos[i].nome));
  }
  // With 10 fields and a stop at the seventh, `primeiro` is 7 and 3 are unread; if one is named,
  // the sentence ends "and 2 more fields were never read".
  const std::size_t nao_lidos = kNumeroCampos - primeiro;
  const std::size_t outros = nao_lidos - nomeados.size();
  if (nao_lidos == 0) return parada + ", the last: every field before it was read";
  std::string lista;
  for (std::size_t k = 0; k < nomeados.size(); ++k) {
    // "and" goes before the last name only when no "more fields" tail follows, since that tail
    // brings its own.
    const bool ultimo = k + 1 == nomeados.size() && outros == 0;
    lista += (k == 0 ? "" : ultimo ? " and " : ", ") + nomeados[k];
  }
  if (nomeados.empty() && primeiro == 0) {
    return parada + ": none of the " + Num(nao_lidos) + " fields was read";
  }
  if (nomeados.empty()) {
    lista = nao_lidos == 1 ? "the field after it" : "the " + Num(nao_lidos) + " fields after it";
  } else if (outros != 0) {
    lista += " and " + Contagem(outros, "more field", "more fields");
  }
  // The verb follows the number of unread fields, named or not.
  return parada + ": " + lista + (nao_lidos == 1 ? " was" : " were") + " never read";
}

// The origin's character, then "+" and the field for a branch that has one.
std::string NomeCurtoRamo(Ramo r) {
  const DescritorRamo& d = Descritor(r);
  return std::string(1, static_cast<char>(d.origem)) +
         (d.campo.empty() ? std::string() : "+" + ParaUtf8(d.campo));
}

// Accepts the routine's name or the short name, matched exactly, letter case included.
std::optional<Ramo> LerRamo(std::string_view nome) {
  for (const DescritorRamo& d : kRamos) {
    if (nome == ParaUtf8(d.rotina) || nome == NomeCurtoRamo(d.ramo)) return d.ramo;
  }
  return std::nullopt;
}

std::vector<CampoNoRamo> CamposNoRamo(const DiagnosticoParametros& d, Ramo ramo) {
  std::vector<CampoNoRamo> campos;
  for (const Proveniencia& p : ProvenienciaDoRamo(d.parametros, ramo)) {
    // A field may stand in several places of the branch; it is kept once, where it first appears,
    // and pieces without a field are skipped.
    if (p.campo.empty() || std::any_of(campos.begin(), campos.end(),
                                       [&](const CampoNoRamo& c) { return c.campo == p.campo; })) {
      continue;
    }
    CampoNoRamo& c = campos.emplace_back();
    c.campo = p.campo;
    // A member in another letter case is about the member, not the value.
    for (const Aviso& a : d.avisos) {
      if (a.campo == p.campo && a.codigo != CodigoAviso::MembroDesconhecido) {
        c.codigos.push_back(a.codigo);
      }
    }
  }
  // Fields with findings move to the front, each group keeping its order: A, B, C, D with findings
  // on B and D becomes B, D, A, C.
  std::stable_partition(campos.begin(), campos.end(),
                        [](const CampoNoRamo& c) { return !c.codigos.empty(); });
  return campos;
}

// Codes follow their field in brackets, as in "fields in it: B (X, Y), A".
std::string LinhaCamposNoRamo(const std::vector<CampoNoRamo>& campos) {
  if (campos.empty()) return "no field's value stands in it";
  std::string s = "fields in it:";
  for (std::size_t i = 0; i < campos.size(); ++i) {
    s += (i == 0 ? " " : ", ") + ParaUtf8(campos[i].campo);
    for (std::size_t k = 0; k < campos[i].codigos.size(); ++k) {
      s += (k == 0 ? " (" : ", ") + ParaUtf8(NomeCodigo(campos[i].codigos[k]));
    }
    if (!campos[i].codigos.empty()) s += ')';
  }
  return s;
}

}  // namespace qvconsulta::ferramenta
