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
  PularBrancosDaLista();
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

void LeitorLista::PularBrancosDaLista() {
  std::size_t p = pos_;
  while (p < texto_.size() && EhBrancoDaLista(texto_[p])) p = Passo(p);
  pos_ = p;
}

bool LeitorLista::Proximo(ItemLista& item) {
  if (item_vazio_final_) {
    item_vazio_final_ = false;
    item = {};
    return true;
  }
  if (pos_ >= texto_.size()) return false;

  item = {};
  if (texto_[pos_] == kAspas) {
    // A quoted item runs to the next quote that is not doubled, or to the end.
    std::size_t inicio = pos_ + 1;
    std::size_t i = inicio;
    for (;;) {
      std::size_t q = texto_.find(kAspas, i);
      if (q == std::u16string_view::npos) {
        item.bruto = texto_.substr(inicio);
        pos_ = texto_.size();
        break;
      }
      if (q + 1 < texto_.size() && texto_[q + 1] == kAspas) {
        item.aspas_duplas = true;
        i = q + 2;
        continue;
      }
      item.bruto = texto_.substr(inicio, q - inicio);
      pos_ = q + 1;
      break;
    }
  } else {
    std::size_t inicio = pos_;
    std::size_t p = pos_;
    while (p < texto_.size()) {
      const char16_t c = texto_[p];
      if (EhBrancoDaLista(c) || c == kVirgula) break;
      // A mark or a surrogate is never a delimiter, so stepping onto one
      // alone and then over it (with the marks after it) ends where the step
      // over the whole character would.
      p = c < kPrimeiraMarcaMn ? p + 1 : Passo(p);
    }
    pos_ = p;
    item.bruto = texto_.substr(inicio, p - inicio);
  }

  PularBrancosDaLista();
  if (pos_ < texto_.size() && texto_[pos_] == kVirgula) {
    pos_ = Passo(pos_);
    // A comma that ends the text still closes an empty item behind it.
    if (pos_ >= texto_.size()) item_vazio_final_ = true;
    PularBrancosDaLista();
  }
  return true;
}

namespace {

// The filter built from the list, item by item.
template <class T>
void AnexarFiltroNovo(T& texto, std::span<const std::u16string_view> colunas,
                      std::u16string_view lista) {
  LeitorLista leitor(lista);
  ItemLista item;
  if (!leitor.Proximo(item)) {
    // An or over no keys: false, and still a valid condition.
    texto.Anexar(u"((1 = 0))");
    return;
  }
  texto.Anexar(u"((");
  for (;;) {
    std::size_t k = 0;
    PartesDaChave(item.bruto, colunas.size(), [&](std::u16string_view valor) {
      texto.Anexar(colunas[k], u" = ");
      if (item.aspas_duplas) {
        SemAspasDuplas(valor, [&texto](std::u16string_view p) { texto.Anexar(p); });
      } else {
        texto.Anexar(valor);
      }
      if (++k < colunas.size()) texto.Anexar(u" and ");
    });
    if (!leitor.Proximo(item)) break;
    texto.Anexar(u" ) or ( ");
  }
  texto.Anexar(u"))");
}

// At least the length of the filter of `lista` over `colunas`, cheap to know:
// an item ends at a comma, a blank or a quote, so a list has at most one item
// more than those; an item writes each column's name with " = ", " and "
// between them and " ) or ( " after it, and its values together take at most
// as many code units as it has for each column. Saturates at `teto`.
std::size_t LimiteFiltro(std::span<const std::u16string_view> colunas, std::u16string_view lista,
                         std::size_t teto) {
  if (lista.size() > teto || colunas.size() > teto) return teto;
  std::size_t por_item = 8 * colunas.size() + 3;
  for (std::u16string_view c : colunas) {
    if (c.size() > teto - por_item) return teto;
    por_item += c.size();
  }
  const std::size_t itens =
      1 + static_cast<std::size_t>(std::count_if(lista.begin(), lista.end(), [](char16_t c) {
        return c == kVirgula || c == kAspas || EhBrancoDaLista(c);
      }));
  if (itens > (teto - 4) / por_item) return teto;
  const std::size_t nomes = 4 + itens * por_item;
  if (lista.size() > (teto - nomes) / colunas.size()) return teto;
  return nomes + lista.size() * colunas.size();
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
  constexpr std::size_t kTeto = std::size_t{1} << 20;
  const std::size_t limite = LimiteFiltro(colunas, lista, kTeto);
  if (char16_t* rascunho = limite < kTeto ? texto.Rascunho(limite) : nullptr) {
    Cursor copia(rascunho, rascunho + limite);
    AnexarFiltroNovo(copia, colunas, lista);
    texto.Anexar(
        std::u16string_view(rascunho, static_cast<std::size_t>(copia.Posicao() - rascunho)));
    texto.Lembrar(chave, inicio, rascunho);
  } else {
    Contador trecho = texto.Trecho();
    AnexarFiltroNovo(trecho, colunas, lista);
    texto.Concluir(trecho);
    texto.Lembrar(chave, inicio, nullptr);
  }
}

void AnexarFiltroChaves(Escrita& texto, std::span<const std::u16string_view> colunas,
                        std::u16string_view lista) {
  const ChavePeca chave = Chave(colunas, lista);
  if (texto.Repetir(chave)) return;
  const std::size_t inicio = texto.Tamanho();
  Cursor trecho = texto.Trecho();
  AnexarFiltroNovo(trecho, colunas, lista);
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
  detalhe::Medida medida;
  detalhe::AnexarFiltroChaves(medida, cols, lista);
  std::u16string resultado(medida.Tamanho(), u'\0');
  detalhe::Escrita escrita(resultado.data(), medida);
  detalhe::AnexarFiltroChaves(escrita, cols, lista);
  detalhe::Concluir(escrita, medida);
  return resultado;
}

}  // namespace qvconsulta
