// Storage the composition writes into, kept across calls. It grows only for
// a room larger than any before it, so a caller that composes once before
// timing (or gives the capacity up front) times no allocation.
#ifndef QVCONSULTA_BENCH_DESTINOFIXO_H_
#define QVCONSULTA_BENCH_DESTINOFIXO_H_

#include <cstddef>
#include <string_view>
#include <vector>

#include "qvconsulta/uConsulta.h"

namespace qvconsulta::bancada {

// Built against a version without DestinoAjustavel (the paired driver's
// base), it takes the exact length instead.
#ifdef QVCONSULTA_DESTINO_AJUSTAVEL
class DestinoFixo final : public DestinoAjustavel {
 public:
  explicit DestinoFixo(std::size_t capacidade = 0) : memoria_(capacidade) {}
  char16_t* Reservar(std::size_t capacidade) override {
    if (capacidade > memoria_.size()) memoria_.resize(capacidade);
    return memoria_.data();
  }
  void Ajustar(std::size_t comprimento) override { comprimento_ = comprimento; }
#else
class DestinoFixo final : public DestinoTexto {
 public:
  explicit DestinoFixo(std::size_t capacidade = 0) : memoria_(capacidade) {}
  char16_t* Reservar(std::size_t comprimento) override {
    if (comprimento > memoria_.size()) memoria_.resize(comprimento);
    comprimento_ = comprimento;
    return memoria_.data();
  }
#endif
  std::u16string_view Vista() const { return {memoria_.data(), comprimento_}; }

 private:
  std::vector<char16_t> memoria_;
  std::size_t comprimento_ = 0;
};

}  // namespace qvconsulta::bancada

#endif  // QVCONSULTA_BENCH_DESTINOFIXO_H_
