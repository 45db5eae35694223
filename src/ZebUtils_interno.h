// Key-tuple lists inside the library: reading items without copying them, and
// appending a filter straight into the text under composition.
#ifndef QVCONSULTA_SRC_ZEBUTILS_INTERNO_H_
#define QVCONSULTA_SRC_ZEBUTILS_INTERNO_H_

#include <array>
#include <cassert>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "Texto.h"

namespace qvconsulta::detalhe {

// The constant pieces of a key-list filter over its columns C0, C1, ...:
// before the first item's first value "((C0 = ", before each next item's
// " ) or ( C0 = ", and before an item's value of each next column
// " and Ck = "; the filter ends with "))". An item's equalities are then
// its values with these between them, written in one step.
struct PecasFiltro {
  std::u16string_view abertura, entre;
  std::span<const std::u16string_view> juncoes;
  std::size_t Colunas() const { return juncoes.size() + 1; }
};

// A literal as a template argument.
template <std::size_t N>
struct LiteralSql {
  char16_t texto[N];
  // NOLINTNEXTLINE(google-explicit-constructor): written as the literal itself
  constexpr LiteralSql(const char16_t (&literal)[N]) {
    for (std::size_t i = 0; i < N; ++i) texto[i] = literal[i];
  }
  constexpr std::u16string_view Vista() const { return {texto, N - 1}; }
};

// Literals joined at compile time, with no terminator.
template <LiteralSql... kPartes>
inline constexpr auto kJuntas = [] {
  std::array<char16_t, (0 + ... + kPartes.Vista().size())> junto{};
  std::size_t i = 0;
  for (std::u16string_view parte : {kPartes.Vista()...}) {
    for (char16_t c : parte) junto[i++] = c;
  }
  return junto;
}();

// One code unit as a literal: a branch's origin letter, for kJuntas.
template <char16_t kCaractere>
inline constexpr LiteralSql<2> kLetra = [] {
  const char16_t texto[2] = {kCaractere, u'\0'};
  return LiteralSql<2>(texto);
}();

template <LiteralSql... kPartes>
constexpr std::u16string_view Juntas() {
  return {kJuntas<kPartes...>.data(), kJuntas<kPartes...>.size()};
}

// The pieces of a filter over constant columns, the column names folded into
// the literals around them at compile time: ColunasFiltro<u"FMC.EMPRESA",
// u"FMC.REVENDA">::kPecas.
template <LiteralSql kPrimeira, LiteralSql... kOutras>
struct ColunasFiltro {
  static constexpr std::u16string_view kJuncoes[sizeof...(kOutras) + 1] = {
      Juntas<u" and ", kOutras, u" = ">()...};
  static constexpr PecasFiltro kPecas = {Juntas<u"((", kPrimeira, u" = ">(),
                                         Juntas<u" ) or ( ", kPrimeira, u" = ">(),
                                         {kJuncoes, sizeof...(kOutras)}};
};

// One item of a list, as it stands in the list text. A quoted item is the
// text between its quotes, where every doubled quote still stands for one.
struct ItemLista {
  std::u16string_view bruto;
  bool aspas_duplas = false;  // `bruto` holds doubled quotes to collapse
};

// Calls parte(p) for the pieces of `s` in order, every pair of adjacent
// double quotes read as one: what a quoted item means.
template <class Parte>
void SemAspasDuplas(std::u16string_view s, Parte&& parte) {
  for (std::size_t q; (q = s.find(u"\"\"")) != std::u16string_view::npos;) {
    parte(s.substr(0, q + 1));
    s.remove_prefix(q + 2);
  }
  parte(s);
}

// Calls parte(valor) for each of `colunas` columns with the value the column
// takes from `chave`: the text before the first dot of what is left of the
// key; without a dot the rest stays whole, so the last part repeats, and
// parts beyond the columns are ignored.
template <class Parte>
void PartesDaChave(std::u16string_view chave, std::size_t colunas, Parte&& parte) {
  std::u16string_view resto = chave;
  for (std::size_t k = 0; k < colunas; ++k) {
    const std::size_t ponto = resto.find(u'.');
    parte(resto.substr(0, ponto));
    if (ponto != std::u16string_view::npos) resto.remove_prefix(ponto + 1);
  }
}

// The most columns for which a filter takes an item's values apart and
// writes them in one step (see ListasLidas).
inline constexpr std::size_t kPartesSeparadas = 3;

// The values of an item taken apart for up to kPartesSeparadas columns, with
// their code units, for an item source that reads its items from the list.
class PartesSeparadas {
 public:
  // The values PartesDaChave gives `chave` for `colunas` columns; returns
  // their code units.
  std::size_t Separar(std::u16string_view chave, std::size_t colunas) {
    assert(colunas <= kPartesSeparadas);
    std::size_t n = 0;
    std::u16string_view* v = valores_;
    PartesDaChave(chave, colunas, [&](std::u16string_view parte) {
      *v++ = parte;
      n += parte.size();
    });
    return n;
  }
  std::u16string_view Valor(std::size_t k) const { return valores_[k]; }

 private:
  std::u16string_view valores_[kPartesSeparadas];
};

// Whether the list holds plain code units only: no NUL, no double quote and
// none from U+0300 on (no mark, no surrogate). Of such a list the list
// reader's items are its runs between commas and blanks, and their values
// PartesDaChave's (ItensSimples).
bool ListaSimples(std::u16string_view lista);

// The items of a list that ListaSimples accepts, one at a time, in order: the
// items LeitorLista reads, found by their commas and blanks alone.
class ItensSimples {
 public:
  explicit ItensSimples(std::u16string_view lista)
      : p_(Brancos(lista.data(), lista.data() + lista.size())), fim_(lista.data() + lista.size()) {}

  bool Proximo() {
    if (vazio_final_) {
      // A comma that ends the text still closes an empty item behind it.
      vazio_final_ = false;
      item_ = p_;
      fim_item_ = p_;
      return true;
    }
    if (p_ == fim_) return false;
    item_ = p_;
    while (p_ != fim_ && *p_ > u' ' && *p_ != u',') ++p_;
    fim_item_ = p_;
    p_ = Brancos(p_, fim_);
    if (p_ != fim_ && *p_ == u',') {
      if (++p_ == fim_) vazio_final_ = true;
      p_ = Brancos(p_, fim_);
    }
    return true;
  }
  bool AspasDuplas() const { return false; }
  std::u16string_view Item() const { return {item_, static_cast<std::size_t>(fim_item_ - item_)}; }
  // Takes the item's values for `colunas` columns apart, up to
  // kPartesSeparadas; returns their code units.
  std::size_t Separar(std::size_t colunas) { return partes_.Separar(Item(), colunas); }
  std::u16string_view Valor(std::size_t k) const { return partes_.Valor(k); }

 private:
  // A list's blanks are every code from 1 to 32.
  static const char16_t* Brancos(const char16_t* p, const char16_t* fim) {
    while (p != fim && *p <= u' ') ++p;
    return p;
  }

  const char16_t* p_;
  const char16_t* fim_;
  const char16_t* item_ = nullptr;
  const char16_t* fim_item_ = nullptr;
  bool vazio_final_ = false;
  PartesSeparadas partes_;
};

// Reads the items of a list one at a time, in order.
class LeitorLista {
 public:
  explicit LeitorLista(std::u16string_view lista);

  // The next item, or false at the end of the list.
  bool Proximo(ItemLista& item);

 private:
  std::size_t Passo(std::size_t pos) const;
  std::size_t PularBrancosDaLista(std::size_t pos) const;

  std::u16string_view texto_;
  std::size_t pos_ = 0;
  bool item_vazio_final_ = false;
};

// The items of the lists one composition filters by, each list read once:
// every pass makes every filter of a list from its items. A list with more
// items than fit is not kept, and each filter of it reads it again.
class ListasLidas {
 public:
  ListasLidas() = default;
  ListasLidas(const ListasLidas&) = delete;
  ListasLidas& operator=(const ListasLidas&) = delete;

  // An item as kept, with the values PartesDaChave gives its first kPartes
  // columns (a filter of fewer columns takes the first of them): trivial to
  // construct, so that room for many costs nothing until it is used.
  static constexpr std::size_t kPartes = kPartesSeparadas;
  struct Faixa {
    const char16_t* inicio;
    std::size_t tamanho;
  };
  struct Guardado {
    Faixa item;
    bool aspas_duplas;
    Faixa partes[kPartes];
  };
  // Of a list kept, or of plain code units (ListaSimples): its items, and
  // for a filter of k columns up to kPartes the code units of all their
  // values, valores[k - 1] (doubled quotes collapsed), by which the counting
  // pass counts its filters.
  struct Somas {
    std::size_t itens;
    std::size_t valores[kPartes];
  };
  // The items of `lista`, read now or before; empty, with `guardada`
  // false, when they do not fit, and `simples` when then it is plain.
  struct Itens {
    const Guardado* primeiro = nullptr;
    const Guardado* fim = nullptr;
    bool guardada = false;
    bool simples = false;
  };
  Itens Ler(std::u16string_view lista);
  // The sums of `lista`, read before, when it is kept or plain (taken when
  // first asked for: only a counting pass does); else null.
  const Somas* SomasDe(std::u16string_view lista);

 private:
  struct Lida {
    const char16_t* lista;
    std::size_t tamanho, primeiro, fim;
    bool guardada, simples, somada;
    Somas somas;
  };
  // The list as read before, or null.
  Lida* Achar(std::u16string_view lista);
  // Keeps the items `itens` gives (ItensSimples or a list reader's), or
  // returns false when they do not fit.
  template <class Fonte>
  bool Guardar(Fonte itens);

  static constexpr std::size_t kListas = 4;
  static constexpr std::size_t kItens = 64;

  Lida lidas_[kListas];
  std::size_t n_lidas_ = 0;
  Guardado itens_[kItens];
  std::size_t n_itens_ = 0;
};

// A filter is known by its pieces and its list.
inline ChavePeca ChaveFiltro(const PecasFiltro& pecas, std::u16string_view lista) {
  return {&pecas, pecas.Colunas(), lista.data(), lista.size()};
}

// A filter made anew, on the count or the cursor alone: given and given back
// by value, so that the pass stays where no call reaches it (see Texto.h);
// remembered for its next use. `inicio` is where the written text starts.
Contador AnexarFiltroNovo(Contador texto, Lembrancas& lembrancas, ListasLidas* listas,
                          const PecasFiltro& pecas, std::u16string_view lista);
Cursor AnexarFiltroNovo(Cursor texto, const char16_t* inicio, Lembrancas& lembrancas,
                        ListasLidas* listas, const PecasFiltro& pecas, std::u16string_view lista);

// Appends the condition of MontarFiltroChaves for `lista` over the columns
// of `pecas`. A text that already holds the condition for the same pieces
// and list copies it instead of making it again, so both must stay put and
// unchanged while the text is composed (the branches' column constants and
// the record's lists do). The list is read once for every pass when the text
// has a ListasLidas.
inline void AnexarFiltroChaves(Medida& texto, const PecasFiltro& pecas, std::u16string_view lista) {
  if (texto.Repetir(ChaveFiltro(pecas, lista))) return;
  texto.Devolver(AnexarFiltroNovo(texto.Retirar(), texto.Memoria(), texto.Listas(), pecas, lista));
}
inline void AnexarFiltroChaves(Escrita& texto, const PecasFiltro& pecas,
                               std::u16string_view lista) {
  if (texto.Repetir(ChaveFiltro(pecas, lista))) return;
  texto.Devolver(AnexarFiltroNovo(texto.Retirar(), texto.Inicio(), texto.Memoria(), texto.Listas(),
                                  pecas, lista));
}

// The text `montar` makes, counted first and then written into a string of
// exactly that length: `montar` is called once with each pass, which share
// the key lists they read.
template <class Montar>
std::u16string ContarEEscrever(Montar montar) {
  ListasLidas listas;
  Lembrancas contados, escritos;
  Medida medida(contados, &listas);
  montar(medida);
  std::u16string s(medida.Tamanho(), u'\0');
  Escrita escrita(s.data(), medida, escritos);
  try {
    montar(escrita);
  } catch (const ETextoNaoCabe&) {
    EscritaAlemDaMedida();
  }
  ConferirEscrita(escrita.Tamanho(), medida.Tamanho());
  return s;
}

}  // namespace qvconsulta::detalhe

#endif  // QVCONSULTA_SRC_ZEBUTILS_INTERNO_H_
