// Key-tuple lists inside the library: reading items without copying them, and
// appending a filter straight into the text under composition.
#ifndef QVCONSULTA_SRC_ZEBUTILS_INTERNO_H_
#define QVCONSULTA_SRC_ZEBUTILS_INTERNO_H_

#include <cstddef>
#include <span>
#include <string_view>

#include "Texto.h"

namespace qvconsulta::detalhe {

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

// Reads the items of a list one at a time, in order.
class LeitorLista {
 public:
  explicit LeitorLista(std::u16string_view lista);

  // The next item, or false at the end of the list.
  bool Proximo(ItemLista& item);

 private:
  std::size_t Passo(std::size_t pos) const;
  void PularBrancosDaLista();

  std::u16string_view texto_;
  std::size_t pos_ = 0;
  bool item_vazio_final_ = false;
};

// Appends the condition of MontarFiltroChaves for `lista` over `colunas`. A
// text that already holds the condition for the same two views copies it
// instead of reading the list again, so both must stay put and unchanged
// while the text is composed (the branches' column constants and the
// record's lists do). The counting pass keeps a copy of a short condition,
// which the writing pass copies, so that a short list is read once.
void AnexarFiltroChaves(Medida& texto, std::span<const std::u16string_view> colunas,
                        std::u16string_view lista);
void AnexarFiltroChaves(Escrita& texto, std::span<const std::u16string_view> colunas,
                        std::u16string_view lista);

}  // namespace qvconsulta::detalhe

#endif  // QVCONSULTA_SRC_ZEBUTILS_INTERNO_H_
