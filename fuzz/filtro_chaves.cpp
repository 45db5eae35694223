// MontarFiltroChaves alone. Input: one byte that chooses how many columns (1
// to 3), then the key list as UTF-16 code units. The condition must hold one
// group per item that DividirListaChaves finds, each group the column
// equalities of that item's dotted parts; the items must be those a plain
// reading of the string list's rules finds.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Apoio.h"
#include "qvconsulta/ZebUtils.h"
#include "qvconsulta/interno/unicode_mn.h"

namespace {

using qvconsulta::DividirListaChaves;
using qvconsulta::MontarFiltroChaves;

bool Alta(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool Baixa(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The string list's comma-text rules, read one character at a time; a
// character is a code point followed by its non-spacing marks.
class Leitura {
 public:
  explicit Leitura(std::u16string_view s) : s_(s.substr(0, s.find(u'\0'))) {}

  std::vector<std::u16string> Itens() {
    std::vector<std::u16string> itens;
    PularBrancos();
    while (i_ < s_.size()) {
      std::u16string item;
      if (s_[i_] == u'"') {
        ++i_;
        while (i_ < s_.size()) {
          if (s_[i_] == u'"') {
            if (i_ + 1 < s_.size() && s_[i_ + 1] == u'"') {
              item += u'"';
              i_ += 2;
              continue;
            }
            ++i_;
            break;
          }
          item += s_[i_++];
        }
      } else {
        const std::size_t inicio = i_;
        while (i_ < s_.size() && s_[i_] > u' ' && s_[i_] != u',') i_ = Depois(i_);
        item.assign(s_.substr(inicio, i_ - inicio));
      }
      itens.push_back(item);
      PularBrancos();
      if (i_ < s_.size() && s_[i_] == u',') {
        i_ = Depois(i_);
        if (i_ == s_.size()) itens.emplace_back();
        PularBrancos();
      }
    }
    return itens;
  }

 private:
  std::size_t Largura(std::size_t p) const {
    return Alta(s_[p]) && p + 1 < s_.size() && Baixa(s_[p + 1]) ? 2 : 1;
  }
  char32_t Ponto(std::size_t p) const {
    if (Largura(p) == 1) return s_[p];
    return 0x10000 + ((char32_t{s_[p]} - 0xD800) << 10) + (char32_t{s_[p + 1]} - 0xDC00);
  }
  // Where the character at p ends, its marks included.
  std::size_t Depois(std::size_t p) const {
    p += Largura(p);
    while (p < s_.size() && qvconsulta::detalhe::EhMarcaNaoEspacante(Ponto(p))) p += Largura(p);
    return p;
  }
  void PularBrancos() {
    while (i_ < s_.size() && s_[i_] <= u' ') i_ = Depois(i_);
  }

  std::u16string_view s_;
  std::size_t i_ = 0;
};

// The condition as the builder's rules describe it, from the items.
std::u16string Condicao(const std::vector<std::u16string_view>& colunas,
                        const std::vector<std::u16string>& itens) {
  if (itens.empty()) return u"((1 = 0))";
  std::u16string r = u"((";
  for (std::size_t i = 0; i < itens.size(); ++i) {
    if (i > 0) r += u" ) or ( ";
    std::u16string_view resto = itens[i];
    for (std::size_t k = 0; k < colunas.size(); ++k) {
      if (k > 0) r += u" and ";
      const std::size_t ponto = resto.find(u'.');
      r.append(colunas[k]).append(u" = ").append(resto.substr(0, ponto));
      if (ponto != std::u16string_view::npos) resto.remove_prefix(ponto + 1);
    }
  }
  return r + u"))";
}

std::u16string Filtro(std::size_t n, std::u16string_view lista) {
  switch (n) {
    case 1: return MontarFiltroChaves({u"FMC.EMPRESA"}, lista);
    case 2: return MontarFiltroChaves({u"FMC.EMPRESA", u"FMC.REVENDA"}, lista);
    default: return MontarFiltroChaves({u"FV.EMPRESA", u"FV.REVENDA", u"FV.TIME_VENDA"}, lista);
  }
}

const std::vector<std::u16string_view> kColunas[] = {
    {u"FMC.EMPRESA"},
    {u"FMC.EMPRESA", u"FMC.REVENDA"},
    {u"FV.EMPRESA", u"FV.REVENDA", u"FV.TIME_VENDA"},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
  if (tamanho == 0) return 0;
  const std::size_t n = dados[0] % 3 + 1;
  const std::u16string lista = qvconsulta::fuzz::TextoDeBytes(dados + 1, tamanho - 1);

  const std::u16string filtro = Filtro(n, lista);
  QVC_VERIFICAR(filtro.starts_with(u"(("));
  QVC_VERIFICAR(filtro.ends_with(u")"));

  const std::vector<std::u16string> itens = DividirListaChaves(lista);
  QVC_VERIFICAR(itens == Leitura(lista).Itens());
  QVC_VERIFICAR(filtro == Condicao(kColunas[n - 1], itens));

  // Nothing behind the first NUL is read.
  const std::size_t nul = lista.find(u'\0');
  if (nul != std::u16string::npos) {
    QVC_VERIFICAR(Filtro(n, std::u16string_view(lista).substr(0, nul)) == filtro);
  }
  return 0;
}
