// Key-tuple filter builder and the comma-list reader it cuts lists with.
#include "qvconsulta/ZebUtils.h"

#include <algorithm>
#include <cassert>

#include "Texto.h"
#include "ZebUtils_interno.h"
#include "qvconsulta/interno/unicode_mn.h"

namespace qvconsulta {
namespace detalhe {

namespace {

constexpr char16_t kVirgula = u',';
constexpr char16_t kAspas = u'"';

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

const ListasLidas::Lida* ListasLidas::Achar(std::u16string_view lista) const {
  for (std::size_t i = 0; i < n_lidas_; ++i) {
    const Lida& l = lidas_[i];
    if (l.lista == lista.data() && l.tamanho == lista.size()) return &l;
  }
  return nullptr;
}

ListasLidas::Itens ListasLidas::Ler(std::u16string_view lista) {
  if (const Lida* l = Achar(lista)) {
    if (!l->guardada) return {};
    return {itens_ + l->primeiro, itens_ + l->fim, true};
  }
  if (n_lidas_ == kListas) return {};
  const std::size_t primeiro = n_itens_;
  LeitorLista leitor(lista);
  for (ItemLista item; leitor.Proximo(item);) {
    if (n_itens_ == kItens) {
      // It does not fit: what was kept of it is dropped, and the list is
      // known as one to read again for each filter.
      n_itens_ = primeiro;
      lidas_[n_lidas_++] = {lista.data(), lista.size(), primeiro, primeiro, false};
      return {};
    }
    Guardado& g = itens_[n_itens_++];
    g.item = {item.bruto.data(), item.bruto.size()};
    g.aspas_duplas = item.aspas_duplas;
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
  lidas_[n_lidas_++] = {lista.data(), lista.size(), primeiro, n_itens_, true};
  return {itens_ + primeiro, itens_ + n_itens_, true};
}

namespace {

// The items of a list, one at a time, read from it.
class ItensDaLista {
 public:
  explicit ItensDaLista(std::u16string_view lista) : leitor_(lista) {}
  bool Proximo() { return leitor_.Proximo(item_); }
  bool AspasDuplas() const { return item_.aspas_duplas; }
  // Calls parte(valor) with the item's value for each of `colunas` columns.
  template <class Parte>
  void Partes(std::size_t colunas, Parte&& parte) const {
    PartesDaChave(item_.bruto, colunas, parte);
  }

 private:
  LeitorLista leitor_;
  ItemLista item_;
};

// The items of a list already read, one at a time, with their values kept.
class ItensLidos {
 public:
  explicit ItensLidos(const ListasLidas::Itens& itens) : p_(itens.primeiro), fim_(itens.fim) {}
  bool Proximo() { return (atual_ = p_) != fim_ && (++p_, true); }
  bool AspasDuplas() const { return atual_->aspas_duplas; }
  template <class Parte>
  void Partes(std::size_t colunas, Parte&& parte) const {
    if (colunas <= ListasLidas::kPartes) {
      for (std::size_t k = 0; k < colunas; ++k) {
        parte(std::u16string_view(atual_->partes[k].inicio, atual_->partes[k].tamanho));
      }
    } else {
      PartesDaChave(std::u16string_view(atual_->item.inicio, atual_->item.tamanho), colunas, parte);
    }
  }

 private:
  const ListasLidas::Guardado* p_;
  const ListasLidas::Guardado* fim_;
  const ListasLidas::Guardado* atual_ = nullptr;
};

// The filter built from the items, one at a time (ItensDaLista or ItensLidos).
template <class T, class Itens>
void AnexarFiltroNovo(T& texto, std::span<const std::u16string_view> colunas, Itens itens) {
  if (!itens.Proximo()) {
    // An or over no keys: false, and still a valid condition.
    texto.Anexar(u"((1 = 0))");
    return;
  }
  texto.Anexar(u"((");
  for (;;) {
    const bool aspas_duplas = itens.AspasDuplas();
    std::size_t k = 0;
    itens.Partes(colunas.size(), [&](std::u16string_view valor) {
      texto.Anexar(colunas[k], u" = ");
      if (aspas_duplas) {
        SemAspasDuplas(valor, [&texto](std::u16string_view p) { texto.Anexar(p); });
      } else {
        texto.Anexar(valor);
      }
      if (++k < colunas.size()) texto.Anexar(u" and ");
    });
    if (!itens.Proximo()) break;
    texto.Anexar(u" ) or ( ");
  }
  texto.Anexar(u"))");
}

// The filter of `lista`, from its items kept in `listas` when it has them,
// else read from the list.
template <class T>
void AnexarFiltroNovo(T& texto, std::span<const std::u16string_view> colunas,
                      std::u16string_view lista, const ListasLidas::Itens& lida) {
  if (lida.guardada) {
    AnexarFiltroNovo(texto, colunas, ItensLidos(lida));
  } else {
    AnexarFiltroNovo(texto, colunas, ItensDaLista(lista));
  }
}

ChavePeca Chave(std::span<const std::u16string_view> colunas, std::u16string_view lista) {
  return {colunas.data(), colunas.size(), lista.data(), lista.size()};
}

}  // namespace

// The filter is made in a stretch apart, with the count or the cursor in a
// local: see Contador and Cursor.
void AnexarFiltroChaves(Medida& texto, std::span<const std::u16string_view> colunas,
                        std::u16string_view lista) {
  assert(colunas.size() > 0);
  const ChavePeca chave = Chave(colunas, lista);
  if (texto.Repetir(chave)) return;
  const std::size_t inicio = texto.Tamanho();
  ListasLidas* listas = texto.Listas();
  Contador trecho = texto.Trecho();
  AnexarFiltroNovo(trecho, colunas, lista,
                   listas != nullptr ? listas->Ler(lista) : ListasLidas::Itens{});
  texto.Concluir(trecho);
  texto.Lembrar(chave, inicio);
}

void AnexarFiltroChaves(Escrita& texto, std::span<const std::u16string_view> colunas,
                        std::u16string_view lista) {
  const ChavePeca chave = Chave(colunas, lista);
  if (texto.Repetir(chave)) return;
  const std::size_t inicio = texto.Tamanho();
  ListasLidas* listas = texto.Listas();
  Cursor trecho = texto.Trecho();
  AnexarFiltroNovo(trecho, colunas, lista,
                   listas != nullptr ? listas->Ler(lista) : ListasLidas::Itens{});
  texto.Concluir(trecho);
  texto.Lembrar(chave, inicio);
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
  std::span<const std::u16string_view> cols(colunas.begin(), colunas.size());
  detalhe::ListasLidas listas;
  detalhe::Medida medida(&listas);
  detalhe::AnexarFiltroChaves(medida, cols, lista);
  std::u16string resultado(medida.Tamanho(), u'\0');
  detalhe::Escrita escrita(resultado.data(), medida);
  detalhe::AnexarFiltroChaves(escrita, cols, lista);
  detalhe::Concluir(escrita, medida);
  return resultado;
}

}  // namespace qvconsulta
