// The laid-out query with its provenance, annotated for people.
#include "Anotacao.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>  // isatty
#endif

#include "qvconsulta/interno/Codificacao.h"

namespace qvconsulta::ferramenta {
namespace {

// Lays a composed query out for reading and annotates it with the branch and field behind each
// span. Anotar has Formatar lay the text out and map the provenance spans to it, then walks the
// spans in order and sends heads, marks and text to the caller's sink. Query text passes through
// Visivel, which escapes control characters, while the SGR sequences added here go out raw. Spans
// and mapped positions are paired by index, so both lists must keep one order. Whether to colour
// is decided apart, by Colorir.
bool EhAlta(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool EhBaixa(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Widens each char by itself, so it is right for ASCII only; here it gets SGR codes.
std::u16string Ascii(std::string_view s) { return {s.begin(), s.end()}; }

// The SGR colours of the fields' marks, by the field's place in the record:
// neighbours differ, and none is the default colour or hard to read on
// either a dark or a light background.
constexpr std::string_view kCoresCampos[] = {"31", "32", "33", "35", "36", "94"};

std::string_view CorCampo(std::u16string_view campo) {
  // An unknown name gives the index one past the last, and the remainder keeps any index inside
  // the table: index 7 of six colours takes 7 % 6 = 1, "32".
  const auto i = static_cast<std::size_t>(
      std::find(kNomesCampos.begin(), kNomesCampos.end(), campo) - kNomesCampos.begin());
  return kCoresCampos[i % std::size(kCoresCampos)];
}

std::u16string Lista(const std::vector<std::u16string_view>& campos) {
  std::u16string s;
  for (std::u16string_view c : campos) {
    if (!s.empty()) s += u", ";
    s += c;
  }
  return s;
}

}  // namespace

std::optional<QuandoColorir> LerQuandoColorir(std::string_view quando) {
  for (std::string_view s : {"always", "yes", "force"}) {
    if (quando == s) return QuandoColorir::Sempre;
  }
  for (std::string_view s : {"never", "no", "none"}) {
    if (quando == s) return QuandoColorir::Nunca;
  }
  for (std::string_view s : {"auto", "tty", "if-tty"}) {
    if (quando == s) return QuandoColorir::Auto;
  }
  return std::nullopt;
}

bool Colorir(QuandoColorir quando, bool terminal, const char* no_color) {
  // The two forced choices return before the terminal and NO_COLOR are looked at, so Sempre
  // colours a pipe even with NO_COLOR set.
  switch (quando) {
    case QuandoColorir::Sempre: return true;
    case QuandoColorir::Nunca: return false;
    case QuandoColorir::Auto: break;
  }
  return terminal && (no_color == nullptr || *no_color == '\0');
}

bool SaidaEmTerminal() {
#ifdef _WIN32
  // A console shows escape sequences once asked to (Windows 10 and later).
  const HANDLE h = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD modo = 0;
  // GetConsoleMode fails for a file or a pipe, which tells redirected output from a console.
  if (h == INVALID_HANDLE_VALUE || h == nullptr || GetConsoleMode(h, &modo) == 0) return false;
  // The new bit is or-ed into the current mode so that the console's other settings stay.
  return (modo & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
         SetConsoleMode(h, modo | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
#else
  if (isatty(fileno(stdout)) == 0) return false;
  const char* term = std::getenv("TERM");
  return term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
#endif
}

void Visivel(std::u16string_view s, const DestinoFormatacao& destino) {
  // The runs of ordinary text go out as they stand, each escape on its own.
  std::size_t desde = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char16_t c = s[i];
    // A valid pair stays in the current run: this steps over the low half and the loop over the
    // high one. A high surrogate at the very end fails the bound test and is escaped below.
    if (EhAlta(c) && i + 1 < s.size() && EhBaixa(s[i + 1])) {
      ++i;
      continue;
    }
    const bool controle = (c < 0x20 && c != u'\n' && c != u'\t') || (c >= 0x7F && c <= 0x9F);
    if (!controle && !EhAlta(c) && !EhBaixa(c)) continue;
    static constexpr char16_t kHex[] = u"0123456789abcdef";
    const char16_t escape[] = {
        u'\\',        u'u', kHex[(c >> 12) & 0xF], kHex[(c >> 8) & 0xF], kHex[(c >> 4) & 0xF],
        kHex[c & 0xF]};
    // The pending run goes out before the escape, to keep the order. For a, ESC, b: at i = 1 "a"
    // is sent, then the escape, desde becomes 2, and "b" goes out after the loop.
    if (i > desde) destino(s.substr(desde, i - desde));
    destino(std::u16string_view(escape, std::size(escape)));
    desde = i + 1;
  }
  if (s.size() > desde) destino(s.substr(desde));
}

std::u16string Visivel(std::u16string_view s) {
  std::u16string out;
  out.reserve(s.size());
  Visivel(s, [&out](std::u16string_view p) { out += p; });
  return out;
}

ConsultaFormatada Formatar(std::u16string_view sql, std::span<const Proveniencia> proveniencias) {
  ConsultaFormatada f{FormatarConsulta(sql), {}};
  std::vector<Intervalo> partes;
  partes.reserve(proveniencias.size());
  for (const Proveniencia& p : proveniencias) partes.push_back({p.inicio, p.fim});
  // The offsets in `partes` count in `sql`, those returned count in `f.texto`, so the layout must
  // be made first.
  f.trechos = IntervalosNaFormatacao(sql, f.texto, partes);
  return f;
}

std::vector<std::u16string_view> CamposLidos(std::span<const Proveniencia> proveniencias,
                                             Ramo ramo) {
  std::vector<std::u16string_view> campos;
  for (const Proveniencia& p : proveniencias) {
    if (p.ramo != ramo || p.campo.empty()) continue;
    if (std::find(campos.begin(), campos.end(), p.campo) == campos.end()) {
      campos.push_back(p.campo);
    }
  }
  return campos;
}

void Anotar(const ConsultaRastreada& consulta, bool cor, const DestinoFormatacao& destino) {
  const ConsultaFormatada f = Formatar(consulta.sql, consulta.proveniencias);
  std::vector<Ramo> ramos;
  for (const Proveniencia& p : consulta.proveniencias) {
    // Only neighbouring repeats are merged, so the number of branches is right as long as each
    // branch's spans stand together; spans with no branch between them do no harm.
    if (p.ramo && (ramos.empty() || ramos.back() != *p.ramo)) ramos.push_back(*p.ramo);
  }
  const auto sgr = [cor](std::string_view codigo) {
    // Without colour each code becomes an empty string, so both forms share one path. An empty
    // code gives ESC[m, which resets everything.
    return cor ? u"\x1b[" + Ascii(codigo) + u"m" : std::u16string();
  };
  const auto cabeca = [&](const std::u16string& linha) {
    destino(sgr("1;36") + linha + sgr("") + u'\n');
  };
  const std::u16string de = u" of " + detalhe::Decimal(ramos.size());
  const std::u16string_view texto = f.texto;
  const auto trecho = [&](std::size_t inicio, std::size_t fim) {
    // The length is an unsigned difference, so `inicio` must not pass `fim`: the spans have to
    // come in ascending order without overlap.
    Visivel(texto.substr(inicio, fim - inicio), destino);
  };

  std::size_t pos = 0;
  std::optional<Ramo> atual;
  for (std::size_t k = 0; k < consulta.proveniencias.size(); ++k) {
    const Proveniencia& p = consulta.proveniencias[k];
    const Intervalo& t = f.trechos[k];
    trecho(pos, t.inicio);
    // `atual` keeps its value across spans with no branch, so the same branch is not headed twice.
    if (p.ramo && p.ramo != atual) {
      atual = p.ramo;
      const DescritorRamo& r = Descritor(*p.ramo);
      const auto n =
          static_cast<std::size_t>(std::find(ramos.begin(), ramos.end(), *p.ramo) - ramos.begin());
      const std::vector<std::u16string_view> lidos = CamposLidos(consulta.proveniencias, *p.ramo);
      // A branch starts a line of the layout; the head takes the line before it.
      if (t.inicio > 0 && texto[t.inicio - 1] != u'\n') destino(u"\n");
      cabeca(u"-- " + std::u16string(r.rotina) + u": branch " + detalhe::Decimal(n + 1) + de +
             u", ORIGEM '" + r.origem + u"', " + std::u16string(r.descricao) +
             (r.campo.empty() ? u", always in the query"
                              : u", in the query as " + std::u16string(r.campo) + u" is true") +
             (lidos.empty() ? u"; reads no field" : u"; reads " + Lista(lidos)));
    }
    if (p.campo.empty()) {
      trecho(t.inicio, t.fim);
    } else {
      // Code 22 ends only the bold, so the value keeps the field's colour in normal weight; the
      // closing mark turns bold on again before the reset.
      destino(sgr(std::string("1;") + std::string(CorCampo(p.campo))) + u"\u00AB" +
              std::u16string(p.campo) + u":" + sgr("22") + u" ");
      trecho(t.inicio, t.fim);
      destino(sgr("1") + u"\u00BB" + sgr(""));
    }
    pos = t.fim;
  }
  // What follows the last span, or the whole text when there are no spans.
  trecho(pos, texto.size());
  destino(u"\n");
  for (const DescritorRamo& r : kRamos) {
    if (std::find(ramos.begin(), ramos.end(), r.ramo) != ramos.end()) continue;
    cabeca(u"-- " + std::u16string(r.rotina) + u": not in the query, as " +
           std::u16string(r.campo) + u" is false (" + std::u16string(r.descricao) + u", ORIGEM '" +
           r.origem + u"')");
  }
}

std::u16string Anotar(const ConsultaRastreada& consulta, bool cor) {
  std::u16string out;
  Anotar(consulta, cor, [&out](std::u16string_view p) { out += p; });
  return out;
}

}  // namespace qvconsulta::ferramenta
