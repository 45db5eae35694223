// Key-tuple filter builder and the comma-list reader it cuts lists with.
#include "qvconsulta/ZebUtils.h"

#include <algorithm>
#include <cassert>
#include <type_traits>
#include <vector>

#include "Concatenacao.h"
#include "Texto.h"
#include "ZebUtils_interno.h"
#include "qvconsulta/interno/ComposicaoConcatenada.h"
#include "qvconsulta/interno/unicode_mn.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qvconsulta {
namespace detalhe {

namespace {

constexpr char16_t kVirgula = u',';
constexpr char16_t kAspas = u'"';

// An or over no keys: false, and still a valid condition.
constexpr char16_t kFiltroSemChaves[] = u"((1 = 0))";
// What closes a filter after its last item.
constexpr char16_t kFimFiltro[] = u"))";

// A list's blanks are every code from 1 to 32; code 0 never gets here (it
// ends the text).
bool EhBrancoDaLista(char16_t c) { return c <= u' '; }

bool EhAlta(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool EhBaixa(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

LeitorLista::LeitorLista(std::u16string_view lista) : texto_(lista.substr(0, lista.find(u'\0'))) {
  pos_ = PularBrancosDaLista(0);
}

// One step of the scanner: a character (a surrogate pair counting as one)
// together with the combining marks that follow it.
std::size_t LeitorLista::Passo(std::size_t pos) const {
  // The common case: neither this code unit nor the next can be part of a
  // surrogate pair or a mark.
  if (texto_[pos] < kPrimeiraMarcaMn &&
      (pos + 1 == texto_.size() || texto_[pos + 1] < kPrimeiraMarcaMn)) {
    return pos + 1;
  }
  auto largura = [this](std::size_t p) -> std::size_t {
    return EhAlta(texto_[p]) && p + 1 < texto_.size() && EhBaixa(texto_[p + 1]) ? 2 : 1;
  };
  auto ponto = [this](std::size_t p, std::size_t n) -> char32_t {
    return n == 2 ? 0x10000 + ((char32_t{texto_[p]} - 0xD800) << 10) + (texto_[p + 1] - 0xDC00)
                  : char32_t{texto_[p]};
  };
  pos += largura(pos);
  while (pos < texto_.size()) {
    std::size_t n = largura(pos);
    if (!EhMarcaNaoEspacante(ponto(pos, n))) break;
    pos += n;
  }
  return pos;
}

std::size_t LeitorLista::PularBrancosDaLista(std::size_t p) const {
  while (p < texto_.size() && EhBrancoDaLista(texto_[p])) p = Passo(p);
  return p;
}

bool LeitorLista::Proximo(ItemLista& item) {
  if (item_vazio_final_) {
    item_vazio_final_ = false;
    item = {};
    return true;
  }
  const std::size_t n = texto_.size();
  std::size_t p = pos_;
  if (p >= n) return false;

  if (texto_[p] == kAspas) {
    // A quoted item runs to the next quote that is not doubled, or to the end.
    const std::size_t inicio = p + 1;
    bool duplas = false;
    for (std::size_t i = inicio;;) {
      const std::size_t q = texto_.find(kAspas, i);
      if (q == std::u16string_view::npos) {
        item = {texto_.substr(inicio), duplas};
        p = n;
        break;
      }
      if (q + 1 < n && texto_[q + 1] == kAspas) {
        duplas = true;
        i = q + 2;
        continue;
      }
      item = {texto_.substr(inicio, q - inicio), duplas};
      p = q + 1;
      break;
    }
  } else {
    const std::size_t inicio = p;
    while (p < n) {
      const char16_t c = texto_[p];
      if (EhBrancoDaLista(c) || c == kVirgula) break;
      // A mark or a surrogate is never a delimiter, so stepping onto one
      // alone and then over it (with the marks after it) ends where the step
      // over the whole character would.
      p = c < kPrimeiraMarcaMn ? p + 1 : Passo(p);
    }
    item = {texto_.substr(inicio, p - inicio), false};
  }

  p = PularBrancosDaLista(p);
  if (p < n && texto_[p] == kVirgula) {
    p = Passo(p);
    // A comma that ends the text still closes an empty item behind it.
    if (p >= n) item_vazio_final_ = true;
    p = PularBrancosDaLista(p);
  }
  pos_ = p;
  return true;
}

ListasLidas::Lida* ListasLidas::Achar(std::u16string_view lista) {
  for (std::size_t i = 0; i < n_lidas_; ++i) {
    Lida& l = lidas_[i];
    if (l.lista == lista.data() && l.tamanho == lista.size()) return &l;
  }
  return nullptr;
}

bool ListaSimples(std::u16string_view lista) {
  const char16_t* p = lista.data();
  const char16_t* const fim = p + lista.size();
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i aspas = _mm_set1_epi16(u'"');
  const __m128i ultimo = _mm_set1_epi16(static_cast<short>(kPrimeiraMarcaMn - 1));
  for (; fim - p >= 8; p += 8) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // From U+0300 on: what is left above U+02FF when it is taken away.
    const __m128i alem = _mm_cmpeq_epi16(_mm_subs_epu16(s, ultimo), zero);
    const __m128i outros = _mm_or_si128(_mm_cmpeq_epi16(s, zero), _mm_cmpeq_epi16(s, aspas));
    if (_mm_movemask_epi8(_mm_andnot_si128(outros, alem)) != 0xFFFF) return false;
  }
#endif
  for (; p != fim; ++p) {
    if (*p == u'\0' || *p == u'"' || *p >= kPrimeiraMarcaMn) return false;
  }
  return true;
}

namespace {

// The items of a list, one at a time, read from it.
class ItensDaLista {
 public:
  explicit ItensDaLista(std::u16string_view lista) : leitor_(lista) {}
  bool Proximo() { return leitor_.Proximo(item_); }
  bool AspasDuplas() const { return item_.aspas_duplas; }
  std::u16string_view Item() const { return item_.bruto; }
  // Takes the item's values for `colunas` columns apart, up to
  // kPartesSeparadas; returns their code units.
  std::size_t Separar(std::size_t colunas) { return partes_.Separar(item_.bruto, colunas); }
  std::u16string_view Valor(std::size_t k) const { return partes_.Valor(k); }

 private:
  LeitorLista leitor_;
  ItemLista item_;
  PartesSeparadas partes_;
};

}  // namespace

template <class Fonte>
bool ListasLidas::Guardar(Fonte itens) {
  while (itens.Proximo()) {
    if (n_itens_ == kItens) return false;
    Guardado& g = itens_[n_itens_++];
    const std::u16string_view item = itens.Item();
    g.item = {item.data(), item.size()};
    g.aspas_duplas = itens.AspasDuplas();
  }
  return true;
}

ListasLidas::Itens ListasLidas::Ler(std::u16string_view lista) {
  if (const Lida* l = Achar(lista)) {
    if (!l->guardada) return {nullptr, nullptr, false, l->simples};
    return {itens_ + l->primeiro, itens_ + l->fim, true, false};
  }
  if (n_lidas_ == kListas) return {};
  const std::size_t primeiro = n_itens_;
  // A plain list's items are found by its commas and blanks alone.
  const bool simples = ListaSimples(lista);
  if (!(simples ? Guardar(ItensSimples(lista)) : Guardar(ItensDaLista(lista)))) {
    // It does not fit: what was kept of it is dropped, and the list is
    // known as one to read again for each filter.
    n_itens_ = primeiro;
    lidas_[n_lidas_++] = {lista.data(), lista.size(), primeiro, primeiro,
                          false,        simples,      false,    {}};
    return {nullptr, nullptr, false, simples};
  }
  // Only a list that fits has its values taken apart.
  for (std::size_t i = primeiro; i < n_itens_; ++i) {
    Guardado& g = itens_[i];
    std::size_t k = 0;
    PartesDaChave(std::u16string_view(g.item.inicio, g.item.tamanho), kPartes,
                  [&](std::u16string_view parte) {
                    g.partes[k++] = {parte.data(), parte.size()};
                  });
  }
  lidas_[n_lidas_++] = {lista.data(), lista.size(), primeiro, n_itens_, true, false, false, {}};
  return {itens_ + primeiro, itens_ + n_itens_, true, false};
}

const ListasLidas::Somas* ListasLidas::SomasDe(std::u16string_view lista) {
  Lida* l = Achar(lista);
  if (l == nullptr || (!l->guardada && !l->simples)) return nullptr;
  if (!l->somada) {
    // Each item's values for each number of columns, doubled quotes
    // collapsed.
    auto somar = [&l](std::u16string_view item, bool aspas_duplas) {
      ++l->somas.itens;
      std::size_t k = 0, soma = 0;
      PartesDaChave(item, kPartes, [&](std::u16string_view parte) {
        if (aspas_duplas) {
          SemAspasDuplas(parte, [&soma](std::u16string_view p) { soma += p.size(); });
        } else {
          soma += parte.size();
        }
        l->somas.valores[k++] += soma;
      });
    };
    if (l->guardada) {
      for (std::size_t i = l->primeiro; i < l->fim; ++i) {
        somar({itens_[i].item.inicio, itens_[i].item.tamanho}, itens_[i].aspas_duplas);
      }
    } else {
      for (ItensSimples itens(lista); itens.Proximo();) somar(itens.Item(), false);
    }
    l->somada = true;
  }
  return &l->somas;
}

namespace {

// The items of a list already read, one at a time, with their values kept
// for the first ListasLidas::kPartes columns.
class ItensLidos {
 public:
  explicit ItensLidos(const ListasLidas::Itens& itens) : p_(itens.primeiro), fim_(itens.fim) {}
  bool Proximo() { return (atual_ = p_) != fim_ && (++p_, true); }
  bool AspasDuplas() const { return atual_->aspas_duplas; }
  std::u16string_view Item() const { return {atual_->item.inicio, atual_->item.tamanho}; }
  // The values are apart already, and read where they are kept: a copy
  // into room of views would be loaded back at once, wider than it was
  // stored, and wait for its stores. For up to ListasLidas::kPartes columns.
  std::size_t Separar(std::size_t colunas) const {
    std::size_t n = 0;
    for (std::size_t k = 0; k < colunas; ++k) n += atual_->partes[k].tamanho;
    return n;
  }
  std::u16string_view Valor(std::size_t k) const {
    return {atual_->partes[k].inicio, atual_->partes[k].tamanho};
  }

 private:
  const ListasLidas::Guardado* p_;
  const ListasLidas::Guardado* fim_;
  const ListasLidas::Guardado* atual_ = nullptr;
};

// One item's equalities: `antes`, then the values of `itens`' current item
// (`n_valores` code units, from Separar) with the column junctions between
// them, in one step (its length reserved once); one piece at a time where
// the values hold doubled quotes, which each collapses as it goes.
template <class T, class Itens>
[[gnu::always_inline]] inline void AnexarItem(T& texto, const PecasFiltro& p,
                                              std::u16string_view antes, const Itens& itens,
                                              std::size_t n_valores, std::size_t juncoes) {
  const std::size_t colunas = p.Colunas();
  if (!itens.AspasDuplas()) {
    texto.Garantir(antes.size() + juncoes + n_valores);
    texto.Escrever(antes);
    texto.Escrever(itens.Valor(0));
    for (std::size_t k = 1; k < colunas; ++k) {
      texto.Escrever(p.juncoes[k - 1]);
      texto.Escrever(itens.Valor(k));
    }
    return;
  }
  for (std::size_t k = 0; k < colunas; ++k) {
    texto.Anexar(k == 0 ? antes : p.juncoes[k - 1]);
    SemAspasDuplas(itens.Valor(k), [&texto](std::u16string_view s) { texto.Anexar(s); });
  }
}

// The filter built from the items, one at a time (ItensDaLista, ItensLidos
// or ItensSimples): of up to ListasLidas::kPartes columns each item's
// equalities in one step (AnexarItem), of more a piece at a time.
template <class T, class Itens>
void AnexarFiltroNovo(T& texto, const PecasFiltro& p, Itens itens) {
  if (!itens.Proximo()) {
    texto.Anexar(kFiltroSemChaves);
    return;
  }
  const std::size_t colunas = p.Colunas();
  std::u16string_view antes = p.abertura;
  if (colunas <= ListasLidas::kPartes) {
    std::size_t juncoes = 0;
    for (std::u16string_view j : p.juncoes) juncoes += j.size();
    do {
      AnexarItem(texto, p, antes, itens, itens.Separar(colunas), juncoes);
      antes = p.entre;
    } while (itens.Proximo());
  } else {
    do {
      const bool aspas_duplas = itens.AspasDuplas();
      std::size_t k = 0;
      PartesDaChave(itens.Item(), colunas, [&](std::u16string_view valor) {
        texto.Anexar(k++ == 0 ? antes : p.juncoes[k - 2]);
        if (aspas_duplas) {
          SemAspasDuplas(valor, [&texto](std::u16string_view s) { texto.Anexar(s); });
        } else {
          texto.Anexar(valor);
        }
      });
      antes = p.entre;
    } while (itens.Proximo());
  }
  texto.Anexar(kFimFiltro);
}

// The filter of `lista`, from its items kept in `listas` when it has them,
// else read from the list, plain or not; counted by the list's sums where it
// has them.
template <class T>
void AnexarFiltroNovo(T& texto, const PecasFiltro& pecas, std::u16string_view lista,
                      ListasLidas* listas, const ListasLidas::Itens& lida) {
  if constexpr (std::is_same_v<T, Contador>) {
    const ListasLidas::Somas* somas = listas != nullptr && pecas.Colunas() <= ListasLidas::kPartes
                                          ? listas->SomasDe(lista)
                                          : nullptr;
    if (somas != nullptr && somas->itens > 0) {
      const ListasLidas::Somas& s = *somas;
      std::size_t juncoes = 0;
      for (std::u16string_view j : pecas.juncoes) juncoes += j.size();
      // The opening before the first item, the junction of items before
      // each next, each item's values and the junctions between them, "))".
      texto.Somar(pecas.abertura.size());
      texto.Somar(pecas.entre.size(), s.itens - 1);
      texto.Somar(juncoes, s.itens);
      texto.Somar(s.valores[pecas.Colunas() - 1]);
      texto.Somar(std::size(kFimFiltro) - 1);
      return;
    }
  }
  if (lida.guardada) {
    AnexarFiltroNovo(texto, pecas, ItensLidos(lida));
  } else if (lida.simples) {
    AnexarFiltroNovo(texto, pecas, ItensSimples(lista));
  } else {
    AnexarFiltroNovo(texto, pecas, ItensDaLista(lista));
  }
}

}  // namespace

Contador AnexarFiltroNovo(Contador texto, Lembrancas& lembrancas, ListasLidas* listas,
                          const PecasFiltro& pecas, std::u16string_view lista) {
  assert(pecas.Colunas() > 0);
  const std::size_t inicio = texto.Tamanho();
  AnexarFiltroNovo(texto, pecas, lista, listas,
                   listas != nullptr ? listas->Ler(lista) : ListasLidas::Itens{});
  lembrancas.Lembrar(ChaveFiltro(pecas, lista), inicio, texto.Tamanho() - inicio);
  return texto;
}

Cursor AnexarFiltroNovo(Cursor texto, const char16_t* inicio_texto, Lembrancas& lembrancas,
                        ListasLidas* listas, const PecasFiltro& pecas, std::u16string_view lista) {
  const std::size_t inicio = static_cast<std::size_t>(texto.Posicao() - inicio_texto);
  AnexarFiltroNovo(texto, pecas, lista, listas,
                   listas != nullptr ? listas->Ler(lista) : ListasLidas::Itens{});
  lembrancas.Lembrar(ChaveFiltro(pecas, lista), inicio,
                     static_cast<std::size_t>(texto.Posicao() - inicio_texto) - inicio);
  return texto;
}

void AnexarFiltroChaves(Concatenacao& texto, const PecasFiltro& pecas, std::u16string_view lista) {
  const std::vector<std::u16string> itens = DividirListaChaves(lista);
  if (itens.empty()) {
    texto.Anexar(kFiltroSemChaves);
    return;
  }
  for (std::size_t i = 0; i < itens.size(); ++i) {
    std::size_t k = 0;
    PartesDaChave(itens[i], pecas.Colunas(), [&](std::u16string_view valor) {
      texto.Anexar(k == 0 ? (i == 0 ? pecas.abertura : pecas.entre) : pecas.juncoes[k - 1]);
      texto.Anexar(valor);
      ++k;
    });
  }
  texto.Anexar(kFimFiltro);
}

namespace {

// The pieces of a filter over column names (at least one): the opening, the
// junction of items, then those of the columns, one after the other in room
// of its own for a few short columns, else in storage allocated for them.
class PecasDasColunas {
 public:
  explicit PecasDasColunas(std::initializer_list<std::u16string_view> colunas) {
    assert(colunas.size() > 0);
    constexpr std::u16string_view kAbertura = u"((", kEntre = u" ) or ( ", kJuncao = u" and ",
                                  kIgual = u" = ";
    const std::size_t n = colunas.size();
    std::size_t tamanho = kAbertura.size() + kEntre.size() + 2 * colunas.begin()->size();
    for (std::u16string_view c : colunas) tamanho += kJuncao.size() + c.size() + 2 * kIgual.size();
    char16_t* texto = texto_local_;
    std::u16string_view* vistas = vistas_locais_;
    if (tamanho > std::size(texto_local_) || n + 1 > std::size(vistas_locais_)) {
      texto_alocado_.resize(tamanho);
      vistas_alocadas_.resize(n + 1);
      texto = texto_alocado_.data();
      vistas = vistas_alocadas_.data();
    }
    std::size_t usado = 0;
    auto peca = [&](std::size_t i, std::u16string_view antes, std::u16string_view coluna) {
      char16_t* const inicio = texto + usado;
      for (std::u16string_view parte : {antes, coluna, kIgual}) {
        std::copy(parte.begin(), parte.end(), texto + usado);
        usado += parte.size();
      }
      vistas[i] = {inicio, static_cast<std::size_t>(texto + usado - inicio)};
    };
    peca(0, kAbertura, *colunas.begin());
    peca(1, kEntre, *colunas.begin());
    for (std::size_t k = 1; k < n; ++k) peca(k + 1, kJuncao, colunas.begin()[k]);
    pecas_ = {vistas[0], vistas[1], {vistas + 2, n - 1}};
  }
  PecasDasColunas(const PecasDasColunas&) = delete;
  PecasDasColunas& operator=(const PecasDasColunas&) = delete;

  const PecasFiltro& Pecas() const { return pecas_; }

 private:
  static constexpr std::size_t kLocais = 8;
  char16_t texto_local_[kLocais * 32];
  std::u16string_view vistas_locais_[kLocais + 1];
  std::u16string texto_alocado_;
  std::vector<std::u16string_view> vistas_alocadas_;
  PecasFiltro pecas_;
};

}  // namespace

std::u16string MontarFiltroChavesConcatenando(std::initializer_list<std::u16string_view> colunas,
                                              std::u16string_view lista) {
  const PecasDasColunas pecas(colunas);
  std::u16string texto;
  Concatenacao concatenacao(texto);
  AnexarFiltroChaves(concatenacao, pecas.Pecas(), lista);
  return texto;
}

}  // namespace detalhe

std::vector<std::u16string> DividirListaChaves(std::u16string_view lista) {
  std::vector<std::u16string> itens;
  detalhe::LeitorLista leitor(lista);
  detalhe::ItemLista item;
  while (leitor.Proximo(item)) {
    std::u16string& s = itens.emplace_back();
    if (item.aspas_duplas) {
      detalhe::SemAspasDuplas(item.bruto, [&s](std::u16string_view p) { s.append(p); });
    } else {
      s = item.bruto;
    }
  }
  return itens;
}

std::u16string MontarFiltroChaves(std::initializer_list<std::u16string_view> colunas,
                                  std::u16string_view lista) {
  const detalhe::PecasDasColunas pecas(colunas);
  const detalhe::PecasFiltro& filtro = pecas.Pecas();
  return detalhe::ContarEEscrever(
      [&](auto& texto) { detalhe::AnexarFiltroChaves(texto, filtro, lista); });
}

}  // namespace qvconsulta
