// The reference of the parameter fields (docs/fields.md), written from what
// the library itself does, never from a list kept by hand: the field table
// gives the names, kinds and defaults; the mapping, given a value of each
// JSON kind, says what each field takes; the composition, with and without a
// field's value from the first sample text where it changes the query, says
// what it does (the branches' selects laid out and compared line by line,
// each line's clause from the provenance) and which branches read it; the
// diagnosis, given the usual mistakes, says what it catches.
//
//   qvconsulta_referencia OUT.md SAMPLE.json...
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "Anotacao.h"
#include "EntradaSaida.h"
#include "Explicacao.h"
#include "qvconsulta/Diagnostico.h"
#include "qvconsulta/interno/Codificacao.h"
#include "qvconsulta/qvconsulta.h"

namespace {

using namespace qvconsulta;
namespace fe = qvconsulta::ferramenta;
namespace tx = qvconsulta::detalhe;

std::string U8(std::u16string_view s) { return tx::ParaUtf8(s); }

// ---------------------------------------------------------------------------
// Records and texts.

// Field `i` of `par`, as JSON writes it.
std::u16string ValorJson(const TConsultaGeralPar& par, std::size_t i) {
  std::u16string s;
  PercorrerCampos<std::u16string>(par, [&](std::size_t k, std::u16string_view, const auto& v) {
    if (k == i) tx::AnexarValorJson(s, v);
    return k < i;
  });
  return s;
}

// `par` with field `i` at its default.
TConsultaGeralPar ComPadrao(TConsultaGeralPar par, std::size_t i) {
  PercorrerCampos<std::u16string>(par, [&](std::size_t k, std::u16string_view, auto& v) {
    if (k == i) v = std::remove_cvref_t<decltype(v)>{};
    return k < i;
  });
  return par;
}

bool NoPadrao(const TConsultaGeralPar& par, std::size_t i) { return ComPadrao(par, i) == par; }

// The parameter text of `par`, every field a member, field `i`'s member
// named `nome` and given the JSON text `valor` (none: left out).
std::u16string Texto(const TConsultaGeralPar& par, std::size_t i,
                     std::optional<std::u16string_view> valor, std::u16string_view nome) {
  std::u16string s = u"{";
  for (std::size_t k = 0; k < kNumeroCampos; ++k) {
    if (k == i && !valor) continue;
    s += s.size() == 1 ? u"" : u", ";
    s += tx::JsonTexto(k == i ? nome : kNomesCampos[k]) + u": " +
         (k == i ? std::u16string(*valor) : ValorJson(par, k));
  }
  return s + u"}";
}

// ---------------------------------------------------------------------------
// Markdown.

// Prose from the library's messages: what Markdown would read as marks
// escaped ('_' marks nothing inside a word, where the field names have it).
std::string Prosa(std::u16string_view s) {
  std::string out;
  for (const char c : U8(s)) {
    if (std::string_view("\\`*<[]").find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

// A code span of `s`, fenced with more backticks than any run in it.
std::string Codigo(std::u16string_view s) {
  const std::string t = U8(s);
  std::size_t maior = 0, atual = 0;
  for (const char c : t) {
    atual = c == '`' ? atual + 1 : 0;
    maior = std::max(maior, atual);
  }
  const std::string cerca(maior + 1, '`');
  const bool folga = t.empty() || t.front() == '`' || t.back() == '`';
  return cerca + (folga ? " " : "") + t + (folga ? " " : "") + cerca;
}

// The heading's anchor GitHub makes: lower case, blanks to '-', punctuation
// but '-' and '_' dropped.
std::string Ancora(std::string_view titulo) {
  std::string a;
  for (const char c : titulo) {
    if (c == ' ') {
      a += '-';
    } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_') {
      a += c;
    } else if (c >= 'A' && c <= 'Z') {
      a += static_cast<char>(c - 'A' + 'a');
    }
  }
  return a;
}

std::string_view NomeTipo(TipoCampo t) {
  switch (t) {
    case TipoCampo::Inteiro: return "integer";
    case TipoCampo::Booleano: return "boolean";
    case TipoCampo::Texto: break;
  }
  return "string";
}

std::string Rotina(Ramo r) { return U8(NomeRamo(r)); }

// "MontarRamoVendaDireta (V+VendaDireta)".
std::string RamoCurto(Ramo r) { return Rotina(r) + " (" + fe::NomeCurtoRamo(r) + ")"; }

// ---------------------------------------------------------------------------
// What the mapping takes: a value of each JSON kind, or no member.

struct Sonda {
  std::optional<std::u16string_view> json;  // none: no member
  std::string_view tipo;
};
constexpr Sonda kSondas[] = {
    {u"4294967297", "a whole number"},
    {u"-7", "a negative number"},
    {u"1.5", "a fraction"},
    {u"1e2", "an exponent"},
    {u"true", "a boolean"},
    {u"\"12 abc\"", "a string that starts with a number"},
    {u"\"sim\"", "another string"},
    {u"\"\"", "the empty string"},
    {u"null", "null"},
    {u"{}", "an object"},
    {u"[1]", "an array"},
    {std::nullopt, "no member"},
};

// What field `i` gets from a probe, or the stop's reason.
struct Leitura {
  bool parou = false;
  std::u16string valor;  // the field's value in JSON, or the stop's reason

  friend bool operator==(const Leitura&, const Leitura&) = default;
};

std::vector<Leitura> Leituras(std::size_t i) {
  std::vector<Leitura> leituras;
  for (const Sonda& s : kSondas) {
    const DiagnosticoParametros d =
        DiagnosticarParametros(Texto(TConsultaGeralPar{}, i, s.json, kNomesCampos[i]));
    if (d.Parou() && d.campos_mapeados == i) {
      leituras.push_back({true, std::u16string(NomeMotivo(d.motivo))});
    } else {
      leituras.push_back({false, ValorJson(d.parametros, i)});
    }
  }
  return leituras;
}

// "a whole number, a boolean or no member".
std::string Enumerar(const std::vector<std::string>& itens, std::string_view e = " or ") {
  std::string s;
  for (std::size_t k = 0; k < itens.size(); ++k) {
    s += (k == 0 ? "" : k + 1 == itens.size() ? std::string(e) : ", ") + itens[k];
  }
  return s;
}

// ---------------------------------------------------------------------------
// What a field does to the query: each branch's select with and without its
// value, laid out, compared line by line.

struct LinhaFormatada {
  std::u16string texto;
  std::optional<Clausula> clausula;  // of its first non-blank code unit
};

// The select of branch `r` for `par` laid out, a line each, with clauses.
std::vector<LinhaFormatada> Formatado(const TConsultaGeralPar& par, Ramo r) {
  const std::u16string sql = ComporRamo(par, r);
  std::vector<LinhaFormatada> linhas;
  if (sql.empty()) return linhas;
  const std::vector<Proveniencia> p = ProvenienciaDoRamo(par, r);
  const fe::ConsultaFormatada f = fe::Formatar(sql, p);
  std::size_t inicio = 0;
  while (inicio <= f.texto.size()) {
    std::size_t fim = f.texto.find(u'\n', inicio);
    if (fim == std::u16string::npos) fim = f.texto.size();
    LinhaFormatada l{f.texto.substr(inicio, fim - inicio), std::nullopt};
    const std::size_t primeiro = l.texto.find_first_not_of(u' ');
    if (primeiro != std::u16string::npos) {
      const std::size_t onde = inicio + primeiro;
      for (std::size_t k = 0; k < p.size(); ++k) {
        if (f.trechos[k].inicio <= onde && onde < f.trechos[k].fim) l.clausula = p[k].clausula;
      }
    }
    if (!l.texto.empty()) linhas.push_back(std::move(l));
    inicio = fim + 1;
  }
  return linhas;
}

// The lines of `a` that are not in `b` ('-'), and of `b` not in `a` ('+'),
// by their longest common sequence, in order, a line taken out before the
// one put in its place; and the clauses they stand in.
struct Mudanca {
  std::vector<std::string> linhas;
  std::vector<Clausula> clausulas;
};
Mudanca Comparar(const std::vector<LinhaFormatada>& a, const std::vector<LinhaFormatada>& b) {
  const std::size_t n = a.size(), m = b.size();
  std::vector<std::vector<std::size_t>> lcs(n + 1, std::vector<std::size_t>(m + 1, 0));
  for (std::size_t x = n; x-- > 0;) {
    for (std::size_t y = m; y-- > 0;) {
      lcs[x][y] =
          a[x].texto == b[y].texto ? lcs[x + 1][y + 1] + 1 : std::max(lcs[x + 1][y], lcs[x][y + 1]);
    }
  }
  Mudanca d;
  auto clausula = [&d](const LinhaFormatada& l) {
    if (l.clausula &&
        std::find(d.clausulas.begin(), d.clausulas.end(), *l.clausula) == d.clausulas.end()) {
      d.clausulas.push_back(*l.clausula);
    }
  };
  std::size_t x = 0, y = 0;
  while (x < n || y < m) {
    if (x < n && y < m && a[x].texto == b[y].texto) {
      ++x;
      ++y;
    } else if (x < n && (y == m || lcs[x + 1][y] >= lcs[x][y + 1])) {
      d.linhas.push_back("-" + U8(a[x].texto));
      clausula(a[x++]);
    } else {
      d.linhas.push_back("+" + U8(b[y].texto));
      clausula(b[y++]);
    }
  }
  std::sort(d.clausulas.begin(), d.clausulas.end());
  return d;
}

// A sample text, by its name, and the record it maps to.
struct Amostra {
  std::string nome;
  TConsultaGeralPar par;
};

// What field `i` does, from the first sample in which it changes the query.
struct Efeito {
  const Amostra* amostra = nullptr;
  std::vector<Ramo> acrescentados;                              // branches its value adds
  std::vector<std::pair<std::vector<Ramo>, Mudanca>> mudancas;  // alike ones together
  std::vector<Ramo> leem;  // where its value stands, or the query changes with it
};

Efeito Efeitos(std::size_t i, const std::vector<Amostra>& amostras) {
  for (const Amostra& a : amostras) {
    if (NoPadrao(a.par, i)) continue;
    const TConsultaGeralPar sem = ComPadrao(a.par, i);
    Efeito e;
    e.amostra = &a;
    for (const DescritorRamo& d : kRamos) {
      const std::vector<Proveniencia> p = ProvenienciaDoRamo(a.par, d.ramo);
      const bool le = std::any_of(
          p.begin(), p.end(), [&](const Proveniencia& s) { return s.campo == kNomesCampos[i]; });
      const std::vector<LinhaFormatada> antes = Formatado(sem, d.ramo),
                                        depois = Formatado(a.par, d.ramo);
      bool muda = false;
      if (antes.empty() && !depois.empty()) {
        e.acrescentados.push_back(d.ramo);
        muda = true;
      } else if (!antes.empty() && !depois.empty()) {
        Mudanca m = Comparar(antes, depois);
        muda = !m.linhas.empty();
        // Branches changed alike are shown once.
        auto igual = std::find_if(e.mudancas.begin(), e.mudancas.end(),
                                  [&](const auto& g) { return g.second.linhas == m.linhas; });
        if (muda && igual != e.mudancas.end()) {
          igual->first.push_back(d.ramo);
        } else if (muda) {
          e.mudancas.emplace_back(std::vector<Ramo>{d.ramo}, std::move(m));
        }
      }
      if (muda || (le && !depois.empty())) e.leem.push_back(d.ramo);
    }
    if (!e.leem.empty()) return e;
  }
  return {};
}

// ---------------------------------------------------------------------------
// What the diagnosis catches: the probes of the mapping and the usual
// mistakes of a value, on a sample text and on a text of defaults, and the
// member's name in another letter case.

struct Achado {
  std::string rotulo;    // "`ItemVazio` (warning)"
  std::u16string valor;  // the value or member that drew it
  std::u16string mensagem;
};

// The values tried: for a string field, strings first, as a text mostly
// gives them, then every other kind of the mapping's probes; for the others,
// the probes first.
constexpr std::u16string_view kErros[] = {
    u"\"sim\"",     u"\"\"",    u"\"   \"",    u"\"1.2,\"",   u"\"x.y\"", u"\"1\"",
    u"\"1.2.3.4\"", u"\"db2\"", u"\"12 abc\"", u"4294967297", u"-7",      u"1.5",
    u"1e2",         u"true",    u"null",       u"{}",         u"[1]",
};

std::vector<Achado> Achados(std::size_t i, const TConsultaGeralPar& amostra) {
  struct Tentativa {
    std::u16string texto, valor;
  };
  std::vector<Tentativa> tentativas;
  // The sample's value where nothing else is given first: what it needs to
  // have an effect.
  const std::u16string proprio = ValorJson(amostra, i);
  tentativas.push_back({Texto(TConsultaGeralPar{}, i, proprio, kNomesCampos[i]), proprio});
  std::vector<std::u16string_view> valores;
  if (kTiposCampos[i] != TipoCampo::Texto) {
    for (const Sonda& s : kSondas) {
      if (s.json) valores.push_back(*s.json);
    }
  }
  valores.insert(valores.end(), std::begin(kErros), std::end(kErros));
  for (const TConsultaGeralPar& base : {amostra, TConsultaGeralPar{}}) {
    for (const std::u16string_view v : valores) {
      tentativas.push_back({Texto(base, i, v, kNomesCampos[i]), std::u16string(v)});
    }
    tentativas.push_back({Texto(base, i, std::nullopt, kNomesCampos[i]), u"no member"});
  }
  // The member's name in another letter case (its first letter's, for a
  // name all in lower case).
  std::u16string caixa(kNomesCampos[i]);
  const bool minusculo =
      std::none_of(caixa.begin(), caixa.end(), [](char16_t c) { return c >= u'A' && c <= u'Z'; });
  if (minusculo) {
    caixa[0] = static_cast<char16_t>(caixa[0] - u'a' + u'A');
  } else {
    for (char16_t& c : caixa) {
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    }
  }
  tentativas.push_back({Texto(amostra, i, proprio, caixa), u"the member " + tx::JsonTexto(caixa)});

  std::map<std::pair<int, int>, Achado> achados;  // by kind (stop or code), in that order
  for (const Tentativa& t : tentativas) {
    const DiagnosticoParametros d = DiagnosticarParametros(t.texto);
    if (d.Parou() && d.campos_mapeados == i) {
      achados.try_emplace({0, static_cast<int>(d.motivo)},
                          Achado{"`" + U8(NomeMotivo(d.motivo)) + "` (error: the mapping stops)",
                                 t.valor, fe::MensagemParada(d)});
    }
    for (const Aviso& a : d.avisos) {
      if (a.campo != kNomesCampos[i]) continue;
      achados.try_emplace({1, static_cast<int>(a.codigo)},
                          Achado{"`" + U8(NomeCodigo(a.codigo)) +
                                     (a.gravidade == Gravidade::Aviso ? "` (warning)" : "` (note)"),
                                 t.valor, a.mensagem});
    }
  }
  std::vector<Achado> lista;
  for (auto& [chave, a] : achados) lista.push_back(std::move(a));
  return lista;
}

// ---------------------------------------------------------------------------
// The page.

std::string Quando(Ramo r) {
  const DescritorRamo& d = Descritor(r);
  return d.campo.empty() ? std::string("always") : "when " + U8(d.campo) + " is true";
}

std::string Escrever(const std::vector<Amostra>& amostras) {
  std::string o;
  std::vector<std::string> nomes;
  for (const Amostra& a : amostras) nomes.push_back("`" + a.nome + "`");
  o += "# The parameter fields\n\n";
  o += "<!-- Written by the build (tools/ReferenciaCampos.cpp) from the field table, the branch "
       "list, the composition and the diagnosis; a test fails when this file differs from what "
       "the build writes. -->\n\n";
  o += "The parameter text is a JSON object whose members are these " +
       std::to_string(kNumeroCampos) +
       " fields, named exactly so (names are case-sensitive). The mapping visits them in this "
       "order, and the first member that does not convert leaves its field and every later "
       "one at its default: it never reports an error (`qvconsulta --explain` does). What each "
       "field does to the query is shown on the first of the texts " +
       Enumerar(nomes) +
       " in which it changes the query: each branch's select laid out as `--pretty` lays it "
       "out, with the field at its default (`-`) and with the text's value (`+`).\n\n";

  o += "| # | field | type | default | read by |\n|---|---|---|---|---|\n";
  std::vector<Efeito> efeitos;
  for (std::size_t i = 0; i < kNumeroCampos; ++i) {
    efeitos.push_back(Efeitos(i, amostras));
    std::vector<std::string> leem;
    for (const Ramo r : efeitos.back().leem) leem.push_back(fe::NomeCurtoRamo(r));
    const std::string nome = U8(kNomesCampos[i]);
    o += "| " + std::to_string(i + 1) + " | [`" + nome + "`](#" +
         Ancora(std::to_string(i + 1) + ". " + nome) + ") | " +
         std::string(NomeTipo(kTiposCampos[i])) + " | " +
         Codigo(ValorJson(TConsultaGeralPar{}, i)) + " | " + Enumerar(leem, ", ") + " |\n";
  }

  o += "\n## The branches\n\nThe query is the union of these selects, in this order; `--branch` "
       "takes either name.\n\n| routine | short name | ORIGEM | in the query | what it "
       "reports |\n|---|---|---|---|---|\n";
  for (const DescritorRamo& d : kRamos) {
    o += "| " + Rotina(d.ramo) + " | `" + fe::NomeCurtoRamo(d.ramo) + "` | " +
         U8(std::u16string(1, d.origem)) + " | " + Quando(d.ramo) + " | " + U8(d.descricao) +
         " |\n";
  }

  // How the fields of each kind read JSON, once for all the fields that
  // read it alike.
  o += "\n## How each kind of field reads JSON\n";
  std::vector<std::pair<std::vector<std::size_t>, std::vector<Leitura>>> grupos;
  for (std::size_t i = 0; i < kNumeroCampos; ++i) {
    std::vector<Leitura> l = Leituras(i);
    auto igual = std::find_if(grupos.begin(), grupos.end(), [&](const auto& g) {
      return kTiposCampos[g.first.front()] == kTiposCampos[i] && g.second == l;
    });
    if (igual == grupos.end()) {
      grupos.emplace_back(std::vector<std::size_t>{i}, std::move(l));
    } else {
      igual->first.push_back(i);
    }
  }
  std::vector<std::string> secao_de(kNumeroCampos);
  for (const auto& [campos, leituras] : grupos) {
    std::vector<std::string> nomes_grupo;
    for (const std::size_t i : campos) nomes_grupo.push_back(U8(kNomesCampos[i]));
    std::string titulo = std::string(NomeTipo(kTiposCampos[campos.front()])) +
                         " fields: " + Enumerar(nomes_grupo, ", ");
    titulo[0] = static_cast<char>(titulo[0] - 'a' + 'A');
    for (const std::size_t i : campos) secao_de[i] = Ancora(titulo);
    o += "\n### " + titulo + "\n\n| the member's value | the field's value |\n|---|---|\n";
    for (std::size_t k = 0; k < std::size(kSondas); ++k) {
      const Sonda& s = kSondas[k];
      o += "| " +
           (s.json ? Codigo(*s.json) + " (" + std::string(s.tipo) + ")" : std::string(s.tipo)) +
           " | " +
           (leituras[k].parou ? "the mapping stops (`" + U8(leituras[k].valor) + "`)"
                              : Codigo(leituras[k].valor)) +
           " |\n";
    }
  }

  o += "\n## The fields\n";
  for (std::size_t i = 0; i < kNumeroCampos; ++i) {
    const std::string nome = U8(kNomesCampos[i]);
    const Efeito& e = efeitos[i];
    o += "\n### " + std::to_string(i + 1) + ". " + nome + "\n\n";
    // The JSON it takes, from its kind's probes.
    const std::vector<Leitura> leituras = Leituras(i);
    std::vector<std::string> toma, para;
    for (std::size_t k = 0; k < std::size(kSondas); ++k) {
      (leituras[k].parou ? para : toma).emplace_back(kSondas[k].tipo);
    }
    o += "A" + std::string(kTiposCampos[i] == TipoCampo::Inteiro ? "n " : " ") +
         std::string(NomeTipo(kTiposCampos[i])) + ", by default " +
         Codigo(ValorJson(TConsultaGeralPar{}, i)) + ". It takes " + Enumerar(toma) +
         (para.empty() ? std::string() : "; " + Enumerar(para) + " stops the mapping") + " ([" +
         std::string(NomeTipo(kTiposCampos[i])) + " fields](#" + secao_de[i] + ")).\n\n";
    if (e.amostra == nullptr) {
      o += "None of the texts above changes the query with it.\n\n";
    } else {
      o += "In the query, from `" + e.amostra->nome + "`, where it is " +
           Codigo(ValorJson(e.amostra->par, i)) + ":\n\n";
      for (const Ramo r : e.acrescentados) {
        o += "- it adds the branch " + RamoCurto(r) + ", " + U8(Descritor(r).descricao) + ";\n";
      }
      for (const auto& [ramos, m] : e.mudancas) {
        std::vector<std::string> rs, cs;
        for (const Ramo r : ramos) rs.push_back(Rotina(r));
        for (const Clausula c : m.clausulas) cs.push_back(U8(NomeClausula(c)));
        o += "- " + Enumerar(rs, " and ") + ", " + Enumerar(cs, " and ") +
             (cs.size() == 1 ? " clause" : " clauses") + ":\n\n  ```diff\n";
        for (const std::string& l : m.linhas) o += "  " + l + "\n";
        o += "  ```\n";
      }
      if (!e.mudancas.empty() || !e.acrescentados.empty()) o += "\n";
      std::vector<std::string> leem;
      for (const Ramo r : e.leem) leem.push_back(Rotina(r) + " (" + Quando(r) + ")");
      o += "Read by " + Enumerar(leem, " and ") + ".\n\n";
    }
    const std::vector<Achado> achados =
        Achados(i, e.amostra != nullptr ? e.amostra->par : amostras.front().par);
    if (achados.empty()) {
      o += "The diagnosis finds nothing about its value.\n";
      continue;
    }
    o += "What the diagnosis catches:\n\n";
    for (const Achado& a : achados) {
      o += "- " + a.rotulo + ", with " +
           (a.valor.starts_with(u"the member ") || a.valor == u"no member" ? Prosa(a.valor)
                                                                           : Codigo(a.valor)) +
           ": " + Prosa(a.mensagem) + "\n";
    }
  }
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: qvconsulta_referencia OUT.md SAMPLE.json...\n", stderr);
    return 2;
  }
  std::vector<Amostra> amostras;
  for (int k = 2; k < argc; ++k) {
    const std::optional<fe::TextoParametros> lido = fe::LerParametros(argv[k]);
    if (!lido) return 2;
    amostras.push_back({argv[k], TConsultaGeralPar::FromJson(lido->texto)});
  }
  const std::string md = Escrever(amostras);
  errno = 0;
  std::FILE* f = std::fopen(argv[1], "wb");
  bool escrito = f != nullptr && std::fwrite(md.data(), 1, md.size(), f) == md.size();
  const int erro = errno;
  if (f != nullptr) escrito = std::fclose(f) == 0 && escrito;
  if (!escrito) {
    std::fprintf(stderr, "qvconsulta_referencia: cannot write '%s': %s\n", argv[1],
                 std::strerror(erro != 0    ? erro
                               : errno != 0 ? errno
                                            : EIO));
    return 2;
  }
  return 0;
}
