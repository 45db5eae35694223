// The tracing pass.
#include "Rastreio.h"

#include <algorithm>

#include "Diagnostico_interno.h"

namespace qvconsulta::detalhe {
namespace {

// Splits the composed query into consecutive spans, each tagged with its branch, its clause and,
// where a record member supplied it, the field name. Pieces only add to a running count, and
// Registrar turns the growth into a span. Own text goes through Literal, which tracks quotes and
// parentheses to spot clause keywords; field values are matched by address and leave that state
// alone. EntrarRamo must precede a branch's pieces, since it resets this state.
bool Identificador(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
         c == u'_';
}

// Whether `s` holds the word `palavra` (lower case) at `i`, letter case
// aside, followed by no identifier code unit.
bool Palavra(std::u16string_view s, std::size_t i, std::u16string_view palavra) {
  // Cannot wrap, as the caller keeps `i` below the size. A keyword split across two pieces is not
  // recognised.
  if (s.size() - i < palavra.size()) return false;
  for (std::size_t k = 0; k < palavra.size(); ++k) {
    if (Minuscula(s[i + k]) != palavra[k]) return false;
  }
  const std::size_t fim = i + palavra.size();
  return fim == s.size() || !Identificador(s[fim]);
}

struct AberturaClausula {
  std::u16string_view palavra;
  Clausula clausula;
};
constexpr AberturaClausula kAberturas[] = {
    {u"select", Clausula::Select},
    {u"from", Clausula::From},
    {u"where", Clausula::Where},
    {u"group", Clausula::GroupBy},
};

}  // namespace

Rastreio::Rastreio(const ParametrosConsulta& par, std::vector<Proveniencia>& saida)
    : par_(par), saida_(saida) {}

void Rastreio::EntrarMoldura() {
  ramo_.reset();
  clausula_ = Clausula::Uniao;
}

void Rastreio::EntrarRamo(Ramo ramo) {
  ramo_ = ramo;
  clausula_ = Clausula::Select;
  profundidade_ = 0;
  aspas_ = false;
  anterior_ = u' ';
}

// Compares addresses, not contents: a copy of a member, even with equal text, finds no field.
std::optional<std::size_t> Rastreio::Campo(const void* membro) const {
  std::optional<std::size_t> campo;
  PercorrerCampos<std::u16string_view>(par_,
                                       [&](std::size_t i, std::u16string_view, const auto& valor) {
                                         if (static_cast<const void*>(&valor) == membro) campo = i;
                                         return !campo;
                                       });
  return campo;
}

void Rastreio::Registrar(std::size_t fim, Clausula clausula, std::u16string_view campo) {
  // Starting where the last span ended leaves no gaps or overlaps.
  const std::size_t inicio = saida_.empty() ? 0 : saida_.back().fim;
  // An empty field value still gets a zero-length span; empty own text gets none.
  if (campo.empty() && inicio == fim) return;
  if (campo.empty() && !saida_.empty()) {
    Proveniencia& ultima = saida_.back();
    if (ultima.campo.empty() && ultima.ramo == ramo_ && ultima.clausula == clausula) {
      ultima.fim = fim;
      return;
    }
  }
  saida_.push_back({inicio, fim, ramo_, clausula, campo});
}

void Rastreio::Literal(std::u16string_view s) {
  const std::size_t inicio = medida_.Tamanho();
  medida_.Anexar(s);
  // A clause takes the blanks before its keyword: `brancos` is where the run
  // of blanks before `i` starts.
  std::size_t brancos = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // In "a from b" the run starts at 1, so Select ends there and From takes the blank.
    if (i == 0 || s[i - 1] != u' ') brancos = i;
    const char16_t c = s[i];
    if (aspas_) {
      // A doubled quote closes and reopens, so the state after it is still inside.
      aspas_ = c != u'\'';
      continue;
    }
    if (c == u'\'') {
      aspas_ = true;
    } else if (c == u'(') {
      ++profundidade_;
    } else if (c == u')') {
      --profundidade_;
    } else if (profundidade_ == 0 && ramo_ && !Identificador(i == 0 ? anterior_ : s[i - 1])) {
      const auto abre = std::find_if(std::begin(kAberturas), std::end(kAberturas),
                                     [&](const AberturaClausula& a) {
                                       // The current clause's own keyword opens nothing, so a
                                       // branch's leading "select" causes no split.
                                       return a.clausula != clausula_ && Palavra(s, i, a.palavra);
                                     });
      if (abre != std::end(kAberturas)) {
        Registrar(inicio + brancos, clausula_, {});
        clausula_ = abre->clausula;
      }
    }
  }
  // Lets the next literal tell whether its first word continues this one; an empty piece changes
  // nothing.
  if (!s.empty()) anterior_ = s.back();
  Registrar(medida_.Tamanho(), clausula_, {});
}

void Rastreio::Peca(const std::u16string_view& s) {
  const std::optional<std::size_t> campo = Campo(&s);
  if (!campo) {
    Literal(s);
    return;
  }
  medida_.Anexar(s);
  if (!s.empty()) anterior_ = s.back();
  Registrar(medida_.Tamanho(), clausula_, kNomesCampos[*campo]);
}

void Rastreio::AnexarInteiro(const std::int32_t& valor) {
  medida_.AnexarInteiro(valor);
  // Any digit serves here: a decimal ends in one, and all count as identifier units.
  anterior_ = u'0';
  const std::optional<std::size_t> campo = Campo(&valor);
  Registrar(medida_.Tamanho(), clausula_, campo ? kNomesCampos[*campo] : std::u16string_view());
}

void Rastreio::AnexarFiltro(const PecasFiltro& pecas, const std::u16string_view& lista) {
  AnexarFiltroChaves(medida_, pecas, lista);
  // Not an identifier unit, so a keyword starting the next literal is still seen.
  anterior_ = u')';
  const std::optional<std::size_t> campo = Campo(&lista);
  Registrar(medida_.Tamanho(), clausula_, campo ? kNomesCampos[*campo] : std::u16string_view());
}

}  // namespace qvconsulta::detalhe
