// What the paired driver asks of each of the two builds it links: the
// operations it times and the observables it compares, in types of the
// standard library only. Each build compiles Adaptador.cpp against its own
// headers, with its namespaces renamed, so that neither build's types nor
// symbols meet the other's; nothing here may name them.
#ifndef QVCONSULTA_BENCH_PAREADO_OPERACOES_H_
#define QVCONSULTA_BENCH_PAREADO_OPERACOES_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pareado {

// One parameter text made ready for timing: its record mapped, storage for
// the composition, the host's parameter string and result variable.
class Preparado {
 public:
  virtual ~Preparado() = default;
  // `vezes` calls each: the mapping alone; the composition of the mapped
  // record into the storage; the whole call through the export.
  virtual void Mapear(std::size_t vezes) = 0;
  virtual void Compor(std::size_t vezes) = 0;
  virtual void Exportar(std::size_t vezes) = 0;
  // The text of the last composition and of the last export's result.
  virtual std::u16string_view Composto() const = 0;
  virtual std::u16string_view Exportado() const = 0;
};

struct Operacoes {
  // Binds the export to the memory manager, as the module's attach does.
  void (*anexar)();
  Preparado* (*preparar)(std::u16string_view json);
  // Whether the build says where each member's name stands, where its
  // unknown members stand and which members a later one replaced.
  bool posicoes;
  // Everything the mapping leaves observable: what the reader found (with
  // the unknown names kept when `anotar`, and those places with `posicoes`,
  // which only a build that says them takes), how far the mapping went and
  // why it stopped, and the record.
  std::u16string (*leitura)(std::u16string_view json, bool anotar, bool posicoes);
  // The diagnosis' JSON form.
  std::u16string (*diagnostico)(std::u16string_view json);
  // The query of the core's call.
  std::u16string (*consulta)(std::u16string_view json);
  // The query through the export, for a host's parameter string.
  std::u16string (*exportada)(std::u16string_view json);
  // The fields the mapping filled, counted from the first.
  std::size_t (*mapeados)(std::u16string_view json);
};

// The two builds, from their adapters.
const Operacoes& OperacoesAntigo();
const Operacoes& OperacoesNovo();

// The texts timed: the benchmark cases and a few more, by name. Made by the
// new build (it reads the golden files).
std::vector<std::pair<std::string, std::u16string>> CasosPareados();
// The record's fields, in their order, by the new build: the name and the
// kind, 'i' (integer), 'b' (boolean) or 't' (text).
struct Campo {
  std::u16string nome;
  char tipo;
};
std::vector<Campo> Campos();
// Strict UTF-8 to UTF-16 by the new build; false when `bytes` is not UTF-8.
bool DeUtf8(std::string_view bytes, std::u16string& texto);

// Keeps the compiler from dropping a computation whose result nothing reads.
inline void Consumir(const void* p) { asm volatile("" : : "r"(p) : "memory"); }

}  // namespace pareado

#endif  // QVCONSULTA_BENCH_PAREADO_OPERACOES_H_
