// The diagnosis as one HTML page. Everything that comes from the parameter
// text or the query passes through Escapar; the markup around it is this
// file's own.
#include "Pagina.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "Anotacao.h"
#include "Explicacao.h"
#include "PaginaRecursos.h"
#include "qvconsulta/interno/Codificacao.h"
#include "qvconsulta/versao.h"

namespace qvconsulta::ferramenta {
namespace {

using detalhe::Decimal;

// A name that is not in kNomesCampos gives that array's size rather than an error, so as a sort
// key it places the name after the known fields.
std::size_t IndiceCampo(std::u16string_view campo) {
  return static_cast<std::size_t>(std::find(kNomesCampos.begin(), kNomesCampos.end(), campo) -
                                  kNomesCampos.begin());
}

// Each field's hue, from its place in the record, spread by the golden angle
// so that neighbours differ.
std::u16string EstiloDosCampos() {
  // One rule a field, setting the variable --h on whatever carries that data-field. With 137
  // degrees a step the hues run 0, 137, 274, and then 411 % 360 = 51. The hue hangs on the field's
  // index, so reordering kNomesCampos recolours the page.
  std::u16string s;
  for (std::size_t i = 0; i < kNumeroCampos; ++i) {
    s += u"[data-field=\"" + std::u16string(kNomesCampos[i]) + u"\"] { --h: " +
         Decimal(i * 137 % 360) + u"; }\n";
  }
  return s;
}

// Only exactly one takes the singular: 0 gives "0 errors" and 1 gives "1 error".
std::u16string Plural(std::size_t n, std::u16string_view um, std::u16string_view varios) {
  return Decimal(n) + u" " + std::u16string(n == 1 ? um : varios);
}

// The file's name for the page: its bytes as UTF-8, each byte that is none as U+FFFD.
std::u16string NomeArquivo(std::string_view arquivo) {
  // The angle brackets are plain text here, so whoever writes the name must send it through Texto,
  // or a browser would read it as a tag.
  if (arquivo == "-") return u"<stdin>";
  std::size_t erro = 0;
  if (std::optional<std::u16string> s = detalhe::DeUtf8(arquivo, erro)) return *s;
  std::u16string s;
  // Reached only when the name as a whole does not decode. From here on just ASCII is kept, and a
  // byte from 0x80 up gives one U+FFFD whatever its neighbours are.
  for (const char c : arquivo) {
    s += static_cast<unsigned char>(c) < 0x80 ? static_cast<char16_t>(c) : u'\uFFFD';
  }
  return s;
}

// Holds the file's name unescaped; Achado passes the result through Texto.
std::u16string Lugar(std::u16string_view arquivo, const PosicaoTexto& p) {
  return std::u16string(arquivo) + u":" + Decimal(p.linha) + u":" + Decimal(p.coluna);
}

// A part of the parameter text the page marks.
struct Marca {
  // Offsets in code units into the page's parameter text, the end excluded. An interval whose ends
  // are equal is a point, as the JSON error's mark is.
  Intervalo onde;
  // A view, not a copy: Marcar sets it from string literals, which outlive the marks.
  std::u16string_view classe;
  // The anchor that links point at. Empty for a repeated member that was replaced, and then no id
  // attribute is written.
  std::u16string id;
  // Empty for a mark that belongs to no field, so that no data-field is written and nothing lights
  // up with it.
  std::u16string_view campo;
  std::u16string titulo;
};

// Writes the page, part after part, into one text.
class Montagem {
 public:
  // Keeps references to the diagnosis and the destination and a view of the text, so all three
  // must outlive the object. The layout, the JSON values, the branch order and the marks are all
  // worked out here, before Escrever writes anything.
  Montagem(std::u16string_view texto, const DiagnosticoParametros& d, std::string_view arquivo,
           const DestinoFormatacao& destino, const LinhasPorRamo* execucao)
      : execucao_(execucao),
        destino_(destino),
        texto_(texto),
        d_(d),
        arquivo_(NomeArquivo(arquivo)),
        formatada_(Formatar(ComporConsulta(d.parametros), d.proveniencias)) {
    // The values land in the order VisitarCampos visits the fields. Registro reads valores_[i]
    // beside padroes_[i] and d_.campos[i], so those three must keep one and the same order.
    VisitarCampos(d.parametros, [this](std::u16string_view, const auto& v) {
      detalhe::AnexarValorJson(valores_.emplace_back(), v);
    });
    // A freshly made parameter object supplies the defaults, so they need no second list that
    // could drift from the type's own initial values.
    VisitarCampos(TConsultaGeralPar{}, [this](std::u16string_view, const auto& v) {
      detalhe::AnexarValorJson(padroes_.emplace_back(), v);
    });
    // A branch has many spans in a row, and only a change of branch adds an entry. Spans of the
    // frame carry no branch and are skipped. The place in ramos_, plus one, is the number Ramos
    // and AbrirRamo show.
    for (const Proveniencia& p : d.proveniencias) {
      if (p.ramo && (ramos_.empty() || ramos_.back() != *p.ramo)) ramos_.push_back(*p.ramo);
    }
    Marcar();
  }

  // Meant to run once: it writes the document from head to foot, and the sections append to o_ in
  // the order they are called here.
  void Escrever() {
    const Contagens n = Contar(d_);
    o_ += u"<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
    // The policy names the script by its hash, so the constant put in here must belong to exactly
    // the text written in the script element at the foot.
    o_ +=
        u"<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
        u"style-src 'unsafe-inline'; img-src data:; script-src 'sha256-";
    o_ += recursos::kScriptSha256;
    o_ += u"'\">\n<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
    o_ += u"<meta name=\"generator\" content=\"qvconsulta " QVCONSULTA_VERSION_STRING u"\">\n";
    // An empty data address as icon keeps the browser from asking a server for one.
    o_ += u"<link rel=\"icon\" href=\"data:,\">\n<title>";
    Texto(arquivo_);
    o_ += u": qvconsulta --explain</title>\n<style>\n";
    o_ += recursos::kEstilo;
    o_ += EstiloDosCampos();
    o_ += u"</style>\n</head>\n<body>\n<header>\n<h1>What <code>";
    Texto(arquivo_);
    o_ += u"</code> does</h1>\n";
    Veredito(n);
    o_ +=
        u"<nav><a href=\"#achados\">Findings</a><a href=\"#texto-secao\">Parameter text</a>"
        u"<a href=\"#registro\">Record</a><a href=\"#ramos\">Branches</a>";
    // Goes with the same test before Linhas below: without an execution neither the link nor its
    // target is written.
    if (execucao_ != nullptr) o_ += u"<a href=\"#linhas\">Rows</a>";
    o_ += u"<a href=\"#consulta\">Query</a></nav>\n";
    o_ +=
        u"<p class=\"dica com-script-so\">Point at a field, its member, one of its spans or a "
        u"finding: everything of that field lights up, in the text and in the query. Point at a "
        u"branch to light up its box.</p>\n</header>\n<main>\n";
    Achados(n);
    SecaoTexto();
    Registro();
    Ramos();
    if (execucao_ != nullptr) Linhas();
    Consulta();
    o_ += u"</main>\n<footer>Written by qvconsulta " QVCONSULTA_VERSION_STRING
          u" --explain --html. The query is laid out as --pretty lays it out: only blanks "
          u"differ from the text the host receives.</footer>\n<script>";
    // Nothing may be added between the script's tags, not even a line feed: the browser hashes the
    // element's whole content and refuses to run it when that differs from the policy's hash.
    o_ += recursos::kScript;
    o_ += u"</script>\n</body>\n</html>\n";
    // Sends what is left after the last full piece. A page that never reached kBloco goes out here
    // as a single piece.
    Esvaziar();
  }

 private:
  // The page goes out whenever this much of it is waiting.
  static constexpr std::size_t kBloco = std::size_t{1} << 15;

  // The destination sees o_'s own buffer, which is emptied right after, so it must use or copy the
  // piece during the call. Clearing rather than replacing the string lets its storage serve the
  // next piece.
  void Esvaziar() {
    destino_(o_);
    o_.clear();
  }

  // `s` as HTML text or attribute value: Visivel first, then the five
  // characters HTML gives a meaning. With `crlf`, a carriage return before a
  // line feed is dropped (the parameter text's lines as an editor shows them).
  void Texto(std::u16string_view s, bool crlf = false) {
    // The text is copied only if a CR LF pair occurs. "a\r\nb" becomes "a\nb", while a carriage
    // return alone, or one that ends the piece given, stays and goes on to Visivel. The inner call
    // leaves crlf false, so it does not come back here.
    if (crlf && s.find(u"\r\n") != std::u16string_view::npos) {
      std::u16string sem_cr;
      for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != u'\r' || i + 1 == s.size() || s[i + 1] != u'\n') sem_cr += s[i];
      }
      Texto(sem_cr);
      return;
    }
    Visivel(s, [this](std::u16string_view parte) {
      for (const char16_t c : parte) {
        switch (c) {
          case u'&': o_ += u"&amp;"; break;
          case u'<': o_ += u"&lt;"; break;
          case u'>': o_ += u"&gt;"; break;
          case u'"': o_ += u"&quot;"; break;
          case u'\'': o_ += u"&#39;"; break;
          default: o_ += c;
        }
        // The test stands in the character loop, so one long text cannot grow the buffer without
        // bound. Markup appended directly to o_ is not tested; it waits for the next escaped
        // character or for the end, so a piece can be somewhat longer than kBloco.
        if (o_.size() >= kBloco) Esvaziar();
      }
    });
  }

  // An attribute, written only when it has a value.
  void Atributo(std::u16string_view nome, std::u16string_view valor) {
    if (valor.empty()) return;
    o_ += u' ';
    o_ += nome;
    o_ += u"=\"";
    Texto(valor);
    o_ += u'"';
  }

  // Anchors of the page: "m-" and a field for its member, "s" and a number for a span, "b-" and a
  // name for a branch's box. The prefixes keep the kinds apart. Links and targets both build their
  // ids here, so that they agree.
  static std::u16string IdMembro(std::u16string_view campo) {
    return u"m-" + std::u16string(campo);
  }
  // `k` is the span's index in d_.proveniencias, which Consulta also uses to index the laid-out
  // spans: k = 4 gives "s4" on both sides.
  static std::u16string IdTrecho(std::size_t k) { return u"s" + Decimal(k); }
  static std::u16string IdRamo(Ramo r) { return u"b-" + std::u16string(NomeRamo(r)); }

  // The marks of the parameter text, in order, none inside another.
  void Marcar() {
    for (std::size_t i = 0; i < kNumeroCampos; ++i) {
      const CampoDiagnostico& c = d_.campos[i];
      // The replaced members get no id, since the field's anchor belongs to the member that
      // counts. A finding placed on one of them therefore links to the text as a whole.
      for (const Intervalo& r : c.repetidos) {
        marcas_.push_back({r,
                           u"ignorado",
                           {},
                           c.nome,
                           std::u16string(c.nome) +
                               u": ignored, since a later member of the same name replaces it"});
      }
      // A field without a member has nothing in the text to mark. Its repeated members, if it has
      // some, have been added above already.
      if (!c.posicao) continue;
      std::u16string titulo = std::u16string(c.nome) + u": ";
      std::u16string_view classe = u"mapeado";
      switch (c.estado) {
        case EstadoCampo::Mapeado:
        case EstadoCampo::Ausente: titulo += u"mapped"; break;
        case EstadoCampo::Parada:
          classe = u"parada";
          titulo += u"the mapping stopped here: " + d_.parada;
          break;
        case EstadoCampo::NaoLido:
          classe = u"nao-lido";
          titulo += u"never read, since the mapping stopped before it";
          break;
      }
      marcas_.push_back({c.membro, classe, IdMembro(c.nome), c.nome, std::move(titulo)});
    }
    // The index makes the ids "u0", "u1" and so on, so two unknown members of the same name still
    // have anchors of their own.
    for (std::size_t k = 0; k < d_.desconhecidos.size(); ++k) {
      const MembroDesconhecido& m = d_.desconhecidos[k];
      std::u16string titulo = u"matches no field: ignored";
      // The letter-case hint comes first, since there too `campo` names the field; the question is
      // left for a name that is merely close. With neither, the title ends at "ignored".
      if (m.so_caixa) {
        titulo += u"; it differs from " + std::u16string(m.campo) + u" only in letter case";
      } else if (!m.campo.empty()) {
        titulo += u"; is it " + std::u16string(m.campo) + u"?";
      }
      marcas_.push_back({m.membro, u"desconhecido", u"u" + Decimal(k), {}, std::move(titulo)});
    }
    // Runs from where the rest begins to the very end of the text.
    if (!d_.resto.empty()) {
      marcas_.push_back({{d_.resto_em.deslocamento, texto_.size()},
                         u"resto",
                         u"resto",
                         {},
                         u"ignored: text after the first JSON value"});
    }
    // A mark of no width at the place of the error. The offset is held to the text's size, because
    // a mark that ends beyond the text would be dropped below.
    if (d_.raiz == RaizParametros::Nenhuma) {
      const std::size_t p = std::min(d_.erro_em.deslocamento, texto_.size());
      marcas_.push_back(
          {{p, p}, u"erro-json", u"erro", {}, u"the reader gave up here: " + d_.erro});
    }
    // Sorted by start, as Alvo's binary search and SecaoTexto's single pass need. Being stable,
    // the sort leaves marks with the same start in the order they were added: fields, then unknown
    // members, then the rest, then the error.
    std::stable_sort(marcas_.begin(), marcas_.end(),
                     [](const Marca& a, const Marca& b) { return a.onde.inicio < b.onde.inicio; });
    // `fim` is the end of the last mark kept, taken by reference so that it carries over from mark
    // to mark. Of [5,20), [8,12) and [20,25) the second is dropped, as it starts before 20, and
    // the third stays, as touching is no overlap. Without this SecaoTexto's subtraction of
    // positions would wrap round.
    std::size_t fim = 0;
    std::erase_if(marcas_, [&fim, this](const Marca& m) {
      if (m.onde.inicio < fim || m.onde.fim > texto_.size()) return true;
      fim = m.onde.fim;
      return false;
    });
  }

  // The id of the mark a finding's place is, or the text as a whole.
  std::u16string Alvo(const PosicaoTexto& p) const {
    // Only a mark that starts exactly at the position counts. With marks at 5 and 12, a finding at
    // 12 links to the second, while one at 8 links to the text's own element. The search needs
    // marcas_ sorted, which Marcar sees to.
    const auto m = std::lower_bound(marcas_.begin(), marcas_.end(), p.deslocamento,
                                    [](const Marca& marca, std::size_t deslocamento) {
                                      return marca.onde.inicio < deslocamento;
                                    });
    return m != marcas_.end() && m->onde.inicio == p.deslocamento && !m->id.empty() ? m->id
                                                                                    : u"texto";
  }

  void Veredito(const Contagens& n) {
    // Notes do not make --strict fail: a mapping that stopped does, and so does a warning.
    const bool estrito = !d_.Parou() && !d_.TemAvisos();
    o_ += u"<p id=\"veredito\" class=\"veredito ";
    // A stop outranks warnings: with both, the paragraph takes the class of the stop.
    o_ += d_.Parou() ? u"parou" : n.avisos != 0 ? u"avisos" : u"limpo";
    o_ += u"\"><strong>Mapping: ";
    Texto(Desfecho(d_));
    o_ += u".</strong> " + Plural(n.erros, u"error", u"errors") + u", " +
          Plural(n.avisos, u"warning", u"warnings") + u", " + Plural(n.notas, u"note", u"notes") +
          u"; --strict " + (estrito ? u"passes" : u"fails") + u".</p>\n";
  }

  // The links of a finding: to where it points in the text, and to its spans.
  void Achado(std::u16string_view classe, std::u16string_view gravidade,
              std::optional<PosicaoTexto> posicao, std::u16string_view campo,
              std::u16string_view mensagem, std::u16string_view codigo,
              const std::vector<std::size_t>& trechos) {
    o_ += u"<li class=\"achado " + std::u16string(classe) + u"\"";
    Atributo(u"data-field", campo);
    o_ += u"><span class=\"sev\">" + std::u16string(gravidade) + u"</span> ";
    if (posicao) {
      o_ += u"<a class=\"lugar\" href=\"#" + Alvo(*posicao) + u"\">";
      Texto(Lugar(arquivo_, *posicao));
      o_ += u"</a>: ";
    } else {
      Texto(arquivo_);
      o_ += u": ";
    }
    Texto(mensagem);
    o_ += u" <span class=\"codigo-achado\">[" + std::u16string(codigo) + u"]</span>";
    if (!trechos.empty()) {
      o_ += u"<br><span class=\"onde\">In the query:";
      for (const std::size_t k : trechos) {
        const Proveniencia& p = d_.proveniencias[k];
        // A span without a branch belongs to what stands around the branches, and the link's label
        // says so.
        o_ += u" <a href=\"#" + IdTrecho(k) + u"\">" +
              (p.ramo ? std::u16string(NomeRamo(*p.ramo)) : u"the frame") + u", " +
              std::u16string(NomeClausula(p.clausula)) + u"</a>";
      }
      o_ += u"</span>";
    }
    o_ += u"</li>\n";
  }

  // The stop, if there is one, heads the list as its only error; the warnings and notes follow in
  // the order the diagnosis holds them.
  void Achados(const Contagens& n) {
    o_ += u"<section id=\"achados\">\n<h2>Findings</h2>\n";
    if (n.erros + n.avisos + n.notas == 0) {
      o_ +=
          u"<p>None: the text maps every field, and nothing in the query it gives draws a "
          u"warning or a note.</p>\n</section>\n";
      return;
    }
    o_ += u"<ol class=\"achados\">\n";
    if (d_.Parou()) {
      // A root that is no object stops the mapping before a field is in play. Otherwise the count
      // of mapped fields is also the index of the one that stopped: after 3 mapped fields that is
      // campos[3].
      const bool campo = d_.motivo != MotivoParada::RaizNaoObjeto;
      Achado(u"erro", u"error", PosicaoParada(d_),
             campo ? d_.campos[d_.campos_mapeados].nome : std::u16string_view(), MensagemParada(d_),
             NomeMotivo(d_.motivo), {});
    }
    for (const Aviso& a : d_.avisos) {
      const bool aviso = a.gravidade == Gravidade::Aviso;
      Achado(aviso ? u"aviso" : u"nota", aviso ? u"warning" : u"note", a.posicao, a.campo,
             a.mensagem, NomeCodigo(a.codigo), a.proveniencias);
    }
    o_ += u"</ol>\n</section>\n";
  }

  void SecaoTexto() {
    o_ +=
        u"<section id=\"texto-secao\">\n<h2>Parameter text</h2>\n<ul class=\"legenda\">"
        u"<li><span class=\"membro mapeado\">mapped</span></li>"
        u"<li><span class=\"membro parada\">the mapping stopped here</span></li>"
        u"<li><span class=\"membro nao-lido\">never read</span></li>"
        u"<li><span class=\"membro ignorado\">ignored: given again later</span></li>"
        u"<li><span class=\"membro desconhecido\">unknown: matches no field</span></li>"
        u"<li><span class=\"resto\">after the first value: ignored</span></li></ul>\n";
    o_ += u"<div class=\"quadro\"><pre class=\"linhas\" aria-hidden=\"true\">";
    // An editor's lines: a line feed that ends the text opens none.
    const std::size_t linhas =
        static_cast<std::size_t>(std::count(texto_.begin(), texto_.end(), u'\n')) +
        (texto_.empty() || texto_.back() != u'\n' ? 1 : 0);
    for (std::size_t i = 1; i <= linhas; ++i) o_ += Decimal(i) + (i < linhas ? u"\n" : u"");
    o_ += u"</pre><pre id=\"texto\">";
    // `pos` is the end of what has been written. Each turn writes the plain text up to the mark
    // and then the mark itself, so the whole text appears once and in order. This holds because
    // Marcar left the marks sorted and apart.
    std::size_t pos = 0;
    for (const Marca& m : marcas_) {
      Texto(texto_.substr(pos, m.onde.inicio - pos), true);
      o_ += u"<span class=\"";
      // The rest and the error are no members, so they do not get the class the members share.
      o_ += m.classe == u"erro-json" || m.classe == u"resto" ? u"" : u"membro ";
      o_ += m.classe;
      o_ += u'"';
      Atributo(u"id", m.id);
      Atributo(u"data-field", m.campo);
      Atributo(u"title", m.titulo);
      o_ += u'>';
      Texto(texto_.substr(m.onde.inicio, m.onde.fim - m.onde.inicio), true);
      o_ += u"</span>";
      pos = m.onde.fim;
    }
    Texto(texto_.substr(pos), true);
    o_ += u"</pre></div>\n</section>\n";
  }

  // Indices into d_.proveniencias in rising order, so the first is the field's first span in the
  // query, where Registro's link goes.
  std::vector<std::size_t> TrechosDoCampo(std::u16string_view campo) const {
    std::vector<std::size_t> k;
    for (std::size_t i = 0; i < d_.proveniencias.size(); ++i) {
      if (d_.proveniencias[i].campo == campo) k.push_back(i);
    }
    return k;
  }

  void Registro() {
    o_ +=
        u"<section id=\"registro\">\n<h2>Record</h2>\n<p class=\"dica\">The values the "
        u"composition reads, in the order the mapping visits the fields.</p>\n"
        u"<div class=\"rolar\"><table>\n"
        u"<thead><tr><th>#</th><th>field</th><th>value</th><th>from</th>"
        u"<th>in the query</th></tr></thead>\n<tbody>\n";
    for (std::size_t i = 0; i < kNumeroCampos; ++i) {
      const CampoDiagnostico& c = d_.campos[i];
      // Compared as JSON text, so a member that spells out the default value is labelled as
      // default too; the next column tells whether it was given.
      const bool padrao = valores_[i] == padroes_[i];
      o_ += u"<tr tabindex=\"0\"";
      Atributo(u"data-field", c.nome);
      o_ += u"><td>" + Decimal(i + 1) + u"</td><td>";
      if (c.posicao) {
        o_ += u"<a href=\"#" + IdMembro(c.nome) + u"\">" + std::u16string(c.nome) + u"</a>";
      } else {
        o_ += c.nome;
      }
      o_ += u"</td><td><code>";
      Texto(valores_[i]);
      o_ += u"</code>";
      if (padrao) o_ += u" <span class=\"padrao\">(default)</span>";
      // The member's own spelling is shown only where it differs from the value's JSON form. The
      // other states are left out, since their value was not taken from a member.
      if (c.estado == EstadoCampo::Mapeado && c.texto != valores_[i]) {
        o_ += u" <span class=\"padrao\">(written <code>";
        Texto(c.texto);
        o_ += u"</code>)</span>";
      }
      const std::u16string lugar =
          c.posicao ? Decimal(c.posicao->linha) + u":" + Decimal(c.posicao->coluna) : u"";
      std::u16string_view de, titulo;
      switch (c.estado) {
        case EstadoCampo::Mapeado:
          de = u"member ";
          titulo = u"its value is its member's";
          break;
        case EstadoCampo::Ausente:
          de = u"no member";
          titulo = u"a text field without a member is empty, and the mapping goes on";
          break;
        case EstadoCampo::Parada:
          de = u"default: stopped at ";
          titulo = u"the mapping stopped at this field: it and every later one keep their defaults";
          break;
        case EstadoCampo::NaoLido:
          de = u"default: not read ";
          titulo = u"the mapping never read this field: it keeps its default";
          break;
      }
      o_ += u"</td><td class=\"de\"";
      Atributo(u"title", titulo);
      o_ += u">";
      o_ += de;
      o_ += lugar;
      // Completes "default: stopped at " when the field has no place to name.
      if (c.estado == EstadoCampo::Parada && !c.posicao) o_ += u"it, no member";
      if (!c.repetidos.empty()) {
        // `repetidos` holds only the replaced members, hence one more for the member that counts:
        // two replaced ones read as "given 3 times".
        o_ += u", given " + Decimal(c.repetidos.size() + 1) + u" times: the last counts";
      }
      o_ += u"</td><td>";
      const std::vector<std::size_t> trechos = TrechosDoCampo(c.nome);
      if (!trechos.empty()) {
        o_ += u"<a href=\"#" + IdTrecho(trechos.front()) + u"\">" +
              Plural(trechos.size(), u"span", u"spans") + u"</a>";
      }
      o_ += u"</td></tr>\n";
    }
    o_ += u"</tbody>\n</table></div>\n</section>\n";
  }

  // Writes the names without escaping, so it must be given field names and never text from the
  // input.
  void Chips(const std::vector<std::u16string_view>& campos) {
    for (std::u16string_view c : campos) {
      o_ += u"<span class=\"chip\" data-field=\"" + std::u16string(c) + u"\">" + std::u16string(c) +
            u"</span>";
    }
  }

  void Ramos() {
    o_ +=
        u"<section id=\"ramos\">\n<h2>Branches</h2>\n<table>\n<thead><tr><th>#</th>"
        u"<th>ORIGEM</th><th>routine</th><th>what it reports</th><th>in the query</th>"
        u"<th>fields it reads</th></tr></thead>\n<tbody>\n";
    // Goes through the table of all branches, so those the query leaves out get a row as well,
    // greyed by their class.
    for (const DescritorRamo& r : kRamos) {
      const auto em = std::find(ramos_.begin(), ramos_.end(), r.ramo);
      const bool incluido = em != ramos_.end();
      o_ += u"<tr";
      Atributo(u"class", incluido ? u"" : u"fora");
      Atributo(u"data-branch", r.rotina);
      o_ += u"><td>";
      // The number is the branch's place in the query, not in kRamos, and matches the one in its
      // box's title. A branch left out has none.
      if (incluido) o_ += Decimal(static_cast<std::size_t>(em - ramos_.begin()) + 1);
      o_ += u"</td><td>" + std::u16string(1, r.origem) + u"</td><td>";
      if (incluido) {
        o_ += u"<a href=\"#" + IdRamo(r.ramo) + u"\">" + std::u16string(r.rotina) + u"</a>";
      } else {
        o_ += r.rotina;
      }
      o_ += u"</td><td>" + std::u16string(r.descricao) + u"</td><td>";
      // A branch whose descriptor names no field hangs on no flag.
      if (r.campo.empty()) {
        o_ += u"yes, always";
      } else {
        o_ += incluido ? u"yes, as " : u"no, as ";
        Chips({r.campo});
        o_ += incluido ? u" is true" : u" is false";
      }
      o_ += u"</td><td>";
      // A branch the query leaves out is composed alone to tell what it would read.
      const std::vector<Proveniencia> proprias =
          incluido ? std::vector<Proveniencia>() : ProvenienciaDoRamo(d_.parametros, r.ramo);
      if (!incluido) o_ += u"would read ";
      Chips(CamposLidos(incluido ? d_.proveniencias : proprias, r.ramo));
      o_ += u"</td></tr>\n";
    }
    o_ += u"</tbody>\n</table>\n</section>\n";
  }

  // Leaves the span open: Consulta writes the spans of the branch into it and closes it. Expects a
  // branch that is in ramos_, which holds for those Consulta takes from d_.proveniencias.
  void AbrirRamo(Ramo r) {
    const DescritorRamo& d = Descritor(r);
    const auto n =
        static_cast<std::size_t>(std::find(ramos_.begin(), ramos_.end(), r) - ramos_.begin());
    std::u16string titulo = Decimal(n + 1) + u" \u00B7 " + d.origem + u" \u00B7 " +
                            std::u16string(d.rotina) + u" \u2014 " + std::u16string(d.descricao);
    const std::vector<std::u16string_view> lidos = CamposLidos(d_.proveniencias, r);
    for (std::size_t k = 0; k < lidos.size(); ++k) {
      titulo += (k == 0 ? u" \u00B7 reads " : u", ") + std::u16string(lidos[k]);
    }
    // Null when the page has no execution or the execution has no entry for this branch; the box
    // then carries neither totals nor a refusal.
    const TotaisRamo* t = Totais(r);
    const bool recusado = t != nullptr && !t->recusa.empty();
    if (recusado) {
      titulo += u" \u00B7 refused alone: SQLSTATE " + DeUtf8(t->recusa);
    } else if (t != nullptr) {
      titulo += u" \u00B7 " + Plural(t->linhas, u"row", u"rows") + u", VALOR_VENDA " +
                Numero(t->valor) + u", VAL_DEDUCAO " + Numero(t->deducao);
    }
    o_ += u"<span class=\"ramo\" id=\"" + IdRamo(r) + u"\" data-branch=\"" +
          std::u16string(d.rotina) + u"\"";
    // The heading is an attribute and not text, since the text inside the query's element has to
    // stay exactly the layout.
    Atributo(u"data-title", titulo);
    if (recusado) {
      Atributo(u"data-refused", DeUtf8(t->recusa));
    } else if (t != nullptr) {
      o_ += u" data-rows=\"" + Decimal(t->linhas) + u"\"";
      Atributo(u"data-valor-venda", Numero(t->valor));
    }
    o_ += u'>';
    if (t != nullptr && !recusado) Barra(*t);
  }

  // What a branch's rows came to alone, when the page has them.
  const TotaisRamo* Totais(Ramo r) const {
    if (execucao_ == nullptr) return nullptr;
    for (const auto& [ramo, totais] : execucao_->ramos) {
      if (ramo == r) return &totais;
    }
    return nullptr;
  }

  // Widens char by char without decoding, so it suits numbers in ASCII. An empty text stands for a
  // total that is no number.
  static std::u16string Numero(const std::string& s) {
    if (s.empty()) return u"(no number)";
    return std::u16string(s.begin(), s.end());
  }

  // A database's text (UTF-8), a byte that is no UTF-8 becoming U+FFFD.
  static std::u16string DeUtf8(std::string_view s) {
    std::u16string out;
    // Each turn decodes up to the bad byte, adds one U+FFFD, drops that byte and starts again
    // behind it. With a bad byte at position 1 of 3, the first byte is kept, the second is
    // replaced, and the third is decoded in the next turn. Since at least one byte of a text that
    // is not empty goes each time, the loop ends.
    for (;;) {
      std::size_t posicao = 0;
      if (const std::optional<std::u16string> t = detalhe::DeUtf8(s, posicao)) return out + *t;
      const std::optional<std::u16string> antes = detalhe::DeUtf8(s.substr(0, posicao), posicao);
      out += antes.value_or(u"") + u"\uFFFD";
      s.remove_prefix(std::min(posicao + 1, s.size()));
    }
  }

  // A branch's share of the branches' VALOR_VENDA, from 0 to 1, and none
  // when a value is no number or the sum is not positive.
  std::optional<double> Parte(const TotaisRamo& t) const {
    double soma = 0, valor = 0;
    try {
      soma = std::stod(execucao_->soma.valor);
      valor = std::stod(t.valor);
    } catch (const std::logic_error&) {
      return std::nullopt;
    }
    // Written as a negation so that a sum that is not a number is turned away too, along with zero
    // and negative ones.
    if (!(soma > 0)) return std::nullopt;
    // Negative values among the branches can push a share outside the range: 150 of a sum of 100
    // gives 1, and -20 gives 0.
    return std::clamp(valor / soma, 0.0, 1.0);
  }

  // An inline SVG without text: it adds nothing to its box's text.
  void Barra(const TotaisRamo& t) {
    const std::optional<double> parte = Parte(t);
    if (!parte) return;
    constexpr int kLargura = 120;
    // A share of 0.25 fills 30 of the 120 units. Rounding can leave a tiny share with a bar of
    // width 0.
    const long cheio = std::lround(*parte * kLargura);
    o_ += u"<svg class=\"barra\" aria-hidden=\"true\" width=\"" + Decimal(kLargura) +
          u"\" height=\"10\" viewBox=\"0 0 " + Decimal(kLargura) +
          u" 10\"><rect class=\"fundo\" width=\"" + Decimal(kLargura) +
          u"\" height=\"10\"/><rect class=\"parte\" width=\"" + Decimal(cheio) +
          u"\" height=\"10\"/></svg>";
  }

  // A row of the table of rows; a refused one says why where its totals
  // would be, and, a branch's, which fields stand in it.
  void LinhaTotais(std::u16string_view nome, std::optional<Ramo> ramo, const TotaisRamo& t) {
    o_ += t.recusa.empty() ? u"<tr><td>" : u"<tr class=\"recusado\"><td>";
    if (ramo) {
      o_ += u"<a href=\"#" + IdRamo(*ramo) + u"\">" + std::u16string(nome) + u"</a>";
    } else {
      o_ += nome;
    }
    if (t.recusa.empty()) {
      o_ += u"</td><td class=\"num\">" + Decimal(t.linhas) + u"</td><td class=\"num\">" +
            Numero(t.notas) + u"</td><td class=\"num\">" + Numero(t.valor) +
            u"</td><td class=\"num\">" + Numero(t.deducao) + u"</td></tr>\n";
      return;
    }
    // The one cell spans the four columns of rows and totals, so that the table keeps its shape.
    o_ += u"</td><td colspan=\"4\"><strong>refused: SQLSTATE ";
    Texto(DeUtf8(t.recusa));
    o_ += u"</strong>";
    if (!t.mensagem.empty()) {
      o_ += u"<pre class=\"mensagem\">";
      Texto(DeUtf8(t.mensagem));
      o_ += u"</pre>";
    }
    if (ramo) {
      o_ += u"<p>";
      Texto(DeUtf8(LinhaCamposNoRamo(CamposNoRamo(d_, *ramo))));
      o_ += u"</p>";
    }
    o_ += u"</td></tr>\n";
  }

  // The rows the database gave for each branch alone and for the whole query.
  void Linhas() {
    o_ +=
        u"<section id=\"linhas\">\n<h2>Rows</h2>\n<p class=\"dica\">Each branch run alone, "
        u"then the whole query, on the database: their rows and the totals of NUMERO_NOTAS, "
        u"VALOR_VENDA and VAL_DEDUCAO.</p>\n<div class=\"rolar\"><table>\n<thead><tr>"
        u"<th>branch</th><th>rows</th><th>NUMERO_NOTAS</th><th>VALOR_VENDA</th>"
        u"<th>VAL_DEDUCAO</th></tr></thead>\n<tbody>\n";
    // Starts from the whole query's refusal and gathers the branches' as they are written. It must
    // be complete before the sum's row, whose label depends on it.
    bool recusas = !execucao_->consulta.recusa.empty();
    for (const auto& [r, t] : execucao_->ramos) {
      LinhaTotais(NomeRamo(r), r, t);
      recusas = recusas || !t.recusa.empty();
    }
    LinhaTotais(recusas ? u"accepted branches' sum" : u"branches' sum", std::nullopt,
                execucao_->soma);
    LinhaTotais(u"whole query", std::nullopt, execucao_->consulta);
    o_ += u"</tbody>\n</table></div>\n";
    // Compared only when nothing was refused, since otherwise the two counts do not cover the same
    // branches. Branches of 10 and 5 rows sum to 15; if the whole query gives 13, then 2 rows were
    // merged. The test also keeps the unsigned subtraction from wrapping.
    if (!recusas && execucao_->consulta.linhas < execucao_->soma.linhas) {
      const std::size_t unidas = execucao_->soma.linhas - execucao_->consulta.linhas;
      o_ += u"<p>The whole query's totals are smaller than the branches' sum: plain UNION merged " +
            Plural(unidas, u"row that was equal in every column to another",
                   u"rows that were equal in every column to others") +
            u".</p>\n";
    }
    // The flag, not the list, decides: when merged rows were asked for and there are none, Unidas
    // says so in words.
    if (execucao_->com_unidas) Unidas();
    o_ += u"</section>\n";
  }

  // The rows UNION merged (--merged), each with the branches that give it.
  void Unidas() {
    o_ += u"<h3 id=\"unidas\">Rows UNION merged</h3>\n";
    if (execucao_->unidas.empty()) {
      o_ += u"<p>No row comes from more than one branch, or twice from one.</p>\n";
      return;
    }
    o_ +=
        u"<p class=\"dica\">Each row that more than one branch gives, or one branch more than "
        u"once: the whole query holds it once.</p>\n<div class=\"rolar\"><table>\n<thead><tr>"
        u"<th>branches</th>";
    for (const std::string& c : execucao_->colunas) {
      o_ += u"<th>";
      Texto(DeUtf8(c));
      o_ += u"</th>";
    }
    o_ += u"</tr></thead>\n<tbody>\n";
    for (const LinhaUnida& l : execucao_->unidas) {
      o_ += u"<tr><td>";
      Texto(DeUtf8(l.ramos));
      o_ += u"</td>";
      for (const std::optional<std::string>& v : l.valores) {
        // A null has a cell of its own kind, so it cannot be taken for an empty text, which gives
        // an empty cell.
        if (v) {
          o_ += u"<td>";
          Texto(DeUtf8(*v));
        } else {
          o_ += u"<td class=\"nulo\">null";
        }
        o_ += u"</td>";
      }
      o_ += u"</tr>\n";
    }
    o_ += u"</tbody>\n</table></div>\n";
  }

  void Consulta() {
    o_ +=
        u"<section id=\"consulta\">\n<h2>Query</h2>\n<p class=\"dica\">Each value a field puts "
        u"in the query in its colour; \u2205 marks where an empty one stands. Fields: ";
    // Each field once, however many spans it has, then put in record order by IndiceCampo instead
    // of the order of first use in the query.
    std::vector<std::u16string_view> campos;
    for (const Proveniencia& p : d_.proveniencias) {
      if (!p.campo.empty() && std::find(campos.begin(), campos.end(), p.campo) == campos.end()) {
        campos.push_back(p.campo);
      }
    }
    std::sort(campos.begin(), campos.end(), [](std::u16string_view a, std::u16string_view b) {
      return IndiceCampo(a) < IndiceCampo(b);
    });
    if (campos.empty()) o_ += u"none.";
    Chips(campos);
    o_ += u"</p>\n<div class=\"quadro\"><pre id=\"sql\">";
    // One pass over the layout, with formatada_.trechos[k] the place of d_.proveniencias[k]. Text
    // between spans is written as it stands, so the element's text equals the layout whatever
    // markup goes in between.
    const std::u16string_view f = formatada_.texto;
    std::size_t pos = 0;
    bool em_ramo = false;
    // The starting value is never compared, because `em_ramo` is tested first and `aberto` is set
    // whenever a box opens.
    Ramo aberto = Ramo::Pecas;
    for (std::size_t k = 0; k < d_.proveniencias.size(); ++k) {
      const Proveniencia& p = d_.proveniencias[k];
      const Intervalo& t = formatada_.trechos[k];
      // The blanks before a union end the box before it; a branch opens its own.
      Texto(f.substr(pos, t.inicio - pos));
      // Closes the box at a span of the frame or of another branch. It has to come before the
      // opening below, so that boxes stand side by side and never one in another.
      if (em_ramo && (!p.ramo || *p.ramo != aberto)) {
        o_ += u"</span>";
        em_ramo = false;
      }
      if (p.ramo && !em_ramo) {
        AbrirRamo(*p.ramo);
        em_ramo = true;
        aberto = *p.ramo;
      }
      const std::u16string_view trecho = f.substr(t.inicio, t.fim - t.inicio);
      // A span without a field is the query's fixed text and needs no element of its own.
      if (p.campo.empty()) {
        Texto(trecho);
      } else {
        o_ += u"<span class=\"campo";
        // An empty value still gets its element, so that links have a target; the extra class lets
        // the style sheet show it without adding to the text.
        o_ += trecho.empty() ? u" vazio" : u"";
        o_ += u"\" id=\"" + IdTrecho(k) + u"\" data-field=\"" + std::u16string(p.campo) +
              u"\" title=\"" + std::u16string(p.campo) + u"\">";
        Texto(trecho);
        o_ += u"</span>";
      }
      pos = t.fim;
    }
    // What follows the last span, or the whole layout if there are no spans, and then the final
    // line feed. A box still open is closed only after both.
    Texto(f.substr(pos));
    o_ += u'\n';
    if (em_ramo) o_ += u"</span>";
    o_ += u"</pre></div>\n</section>\n";
  }

  // Null when the page is made without running the query. The rows, the bars and the totals in the
  // titles all depend on it.
  const LinhasPorRamo* execucao_;
  const DestinoFormatacao& destino_;
  std::u16string_view texto_;
  const DiagnosticoParametros& d_;
  std::u16string arquivo_;
  ConsultaFormatada formatada_;
  std::vector<std::u16string> valores_, padroes_;  // each field's value in JSON, and its default's
  std::vector<Ramo> ramos_;                        // the query's branches, in order
  std::vector<Marca> marcas_;
  // The part of the page not yet handed over. The methods that write append here, and Esvaziar
  // empties it.
  std::u16string o_;
};

}  // namespace

// `texto` must be the very text the diagnosis was made from, since the diagnosis holds offsets
// into it. The Montagem is a temporary that lives until Escrever returns, so its references to the
// arguments stay valid.
void Pagina(std::u16string_view texto, const DiagnosticoParametros& diagnostico,
            std::string_view arquivo, const DestinoFormatacao& destino,
            const LinhasPorRamo* execucao) {
  Montagem(texto, diagnostico, arquivo, destino, execucao).Escrever();
}

std::u16string Pagina(std::u16string_view texto, const DiagnosticoParametros& diagnostico,
                      std::string_view arquivo) {
  std::u16string pagina;
  // Joins the pieces in the order they come. No execution is passed on, so this form has no
  // section of rows.
  Pagina(texto, diagnostico, arquivo, [&pagina](std::u16string_view p) { pagina += p; });
  return pagina;
}

}  // namespace qvconsulta::ferramenta
