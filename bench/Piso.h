// The floor of a call: what any call that reads a parameter text and hands
// over its query must do at the least, timed beside the call. The input
// scanned once for its quotes and backslashes (SSE2 where the build has
// it), the output written from its pieces with every run of the
// composition's own text between two field values merged into one piece
// (a key-list filter one piece too), and one block of the output's size
// allocated and freed.
#ifndef QVCONSULTA_BENCH_PISO_H_
#define QVCONSULTA_BENCH_PISO_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qvconsulta::bancada {

// The quotes and backslashes of `texto`, counted in one pass.
std::size_t VarrerAspasEBarras(std::u16string_view texto);

// The query of a parameter text cut into its merged pieces.
class Pecas {
 public:
  explicit Pecas(std::u16string_view json);

  // Writes the query from `destino` on, a memcpy a piece, from a copy of
  // the query standing for the pieces' sources.
  void Escrever(char16_t* destino) const;

  std::size_t Comprimento() const { return fonte_.size(); }
  std::size_t Quantas() const { return faixas_.size(); }

 private:
  struct Faixa {
    std::size_t inicio, tamanho;
  };
  std::u16string fonte_;
  std::vector<Faixa> faixas_;
};

}  // namespace qvconsulta::bancada

#endif  // QVCONSULTA_BENCH_PISO_H_
