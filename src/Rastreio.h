// The tracing pass: a third run of the same branch builders, beside the
// counting and the writing pass, that keeps where each span of the query
// comes from instead of writing it. A piece is a field's value when it is
// one of the record's own members (the builders hand the record's views and
// integers over by reference), and the composition's own text otherwise; a
// key-list filter is its list's field as a whole. The clause a piece of the
// composition's own text stands in is read off that text: the keywords that
// open a clause, outside parentheses and quotes. Caller fragments are never
// read for keywords: their text is the caller's.
#ifndef QVCONSULTA_SRC_RASTREIO_H_
#define QVCONSULTA_SRC_RASTREIO_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "Texto.h"
#include "ZebUtils_interno.h"
#include "qvconsulta/interno/MapeamentoJson.h"
#include "qvconsulta/uConsulta.h"

namespace qvconsulta::detalhe {

class Rastreio {
 public:
  // Records the spans of a text composed from `par` into `saida`, from
  // position 0.
  Rastreio(const ParametrosConsulta& par, std::vector<Proveniencia>& saida);
  Rastreio(const Rastreio&) = delete;
  Rastreio& operator=(const Rastreio&) = delete;

  template <class... Pecas>
  void Anexar(const Pecas&... pecas) {
    (Peca(pecas), ...);
  }
  void AnexarInteiro(const std::int32_t& valor);

  // What follows is the frame's joint before a branch, or the branch itself.
  void EntrarMoldura();
  void EntrarRamo(Ramo ramo);

  // A key-list filter, counted by the counting pass's own code.
  void AnexarFiltro(const PecasFiltro& pecas, const std::u16string_view& lista);

  std::size_t Tamanho() const { return medida_.Tamanho(); }

 private:
  template <std::size_t N>
  void Peca(const char16_t (&literal)[N]) {
    Literal(std::u16string_view(literal, N - 1));
  }
  template <std::size_t N>
  void Peca(const std::array<char16_t, N>& literal) {
    Literal(std::u16string_view(literal.data(), N));
  }
  void Peca(const std::u16string_view& s);

  void Literal(std::u16string_view s);
  // The field whose member `membro` is, if it is one of the record's.
  std::optional<std::size_t> Campo(const void* membro) const;
  void Registrar(std::size_t fim, Clausula clausula, std::u16string_view campo);

  const ParametrosConsulta& par_;
  std::vector<Proveniencia>& saida_;
  ListasLidas listas_;
  Lembrancas lembrancas_;
  Medida medida_{lembrancas_, &listas_};
  std::optional<Ramo> ramo_;
  Clausula clausula_ = Clausula::Uniao;
  // The composition's own text as read so far in this branch: how deep in
  // parentheses, whether inside quotes, and the last code unit written.
  int profundidade_ = 0;
  bool aspas_ = false;
  char16_t anterior_ = u' ';
};

// A key-list filter in the tracing pass.
inline void AnexarFiltroChaves(Rastreio& texto, const PecasFiltro& pecas,
                               const std::u16string_view& lista) {
  texto.AnexarFiltro(pecas, lista);
}

}  // namespace qvconsulta::detalhe

#endif  // QVCONSULTA_SRC_RASTREIO_H_
