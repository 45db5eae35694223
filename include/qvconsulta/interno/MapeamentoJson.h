// Internal to this repository, not installed: the JSON reader's findings and
// the mapping of a parameter text onto the record, with what the mapping did,
// for the composition, the diagnosis, the benchmarks and the fuzz targets.
#ifndef QVCONSULTA_INTERNO_MAPEAMENTOJSON_H_
#define QVCONSULTA_INTERNO_MAPEAMENTOJSON_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "qvconsulta/uClassesCompartilhadas.h"

namespace qvconsulta::detalhe {

// The record the composition reads: TConsultaGeralPar with its texts as
// views, so that a record mapped from JSON need not copy its texts out of the
// parameter text.
using ParametrosConsulta = TParametrosConsulta<std::u16string_view>;

// A record whose texts refer to those of `par`, and one that owns copies.
ParametrosConsulta Referencia(const TConsultaGeralPar& par);
TConsultaGeralPar Copia(const ParametrosConsulta& par);

// A JSON value as the reader delivers it.
struct ValorJson {
  enum class Tipo : std::uint8_t {
    Ausente,  // no member of that name
    Nulo,
    Falso,
    Verdadeiro,
    Inteiro,  // negative whole number of 64 bits, in `inteiro`
    Natural,  // non-negative whole number of 64 bits, in `natural`
    Real,     // fraction or exponent, in `real`
    Texto,
    Objeto,
    Lista,
    Longo,  // whole number beyond 64 bits, in `texto`
  };
  Tipo tipo = Tipo::Ausente;
  std::int64_t inteiro = 0;
  // For Longo, its low 64 bits (those of its two's complement when negative).
  std::uint64_t natural = 0;
  // Infinite where no double holds the number (beyond the double's range):
  // its text is then in `texto`.
  double real = 0;
  // A string's content: in the parameter text when it has no escapes, else
  // in the reading's own storage (LeituraJson::curto or proprio). A number the reader holds no
  // value for (Longo, an infinite Real): its text as written, in the text read. Any other number
  // mapped onto a text field reads here as the mapping writes it, in the mapping's own storage.
  std::u16string_view texto;
  // Where the value stands in the parameter text: its first code unit and
  // one past its last; and where its member's name stands (its opening
  // quote).
  std::size_t inicio = 0, fim = 0;
  std::size_t nome = 0;
};

// What the reader found in a parameter text: the kind of its first value,
// and for an object, the members that name a field (the last one of a name
// counts), and the names of the others when asked for.
struct LeituraJson {
  RaizParametros raiz = RaizParametros::Nenhuma;
  // Code units the first value took (0 without one), and where what follows
  // it starts, past the blanks and comments the reader skips (the text's end
  // when nothing does).
  std::size_t consumido = 0;
  std::size_t resto = 0;
  // Without a first value: where the reader gave up and why (a sentence in
  // English).
  std::size_t posicao_erro = 0;
  const char* motivo_erro = "";
  std::array<ValorJson, kNumeroCampos> membros;
  std::vector<std::u16string> desconhecidos;
  std::vector<std::size_t> desconhecidos_em;   // where each name stands (its opening quote)
  std::vector<std::size_t> desconhecidos_fim;  // one past each one's value
  // When asked for the unknown names too: the members of a field that a
  // later member of the same name replaced, in the text's order: the field,
  // where the member's name stands and one past its value.
  struct Repetido {
    std::size_t campo, nome, fim;
  };
  std::vector<Repetido> repetidos;
  // The decoded content of the members' strings that have escapes, one
  // after the other: in `curto` when their raw content fits it, else in
  // `proprio`. Their texts point here, so a LeituraJson is never copied or
  // moved once read. `curto` is left as it is until it is written.
  std::array<char16_t, 512> curto;
  std::u16string proprio;
};

// How LerJson reads: the flat pass, for the texts hosts send, with RapidJSON
// for any other (Plano); or RapidJSON alone (Referencia), which the flat
// pass is checked against: both find the same in every text.
enum class CaminhoJson : std::uint8_t { Plano, Referencia };

// Reads `texto` by the lenient prefix rules (the first complete value
// counts; comments and trailing commas are accepted; a NUL ends the text).
// Members read before the text turns out incomplete do not count. Throws
// std::bad_alloc, also for a text longer than the reader can count.
void LerJson(std::u16string_view texto, bool anotar_desconhecidos, LeituraJson& leitura,
             CaminhoJson caminho = CaminhoJson::Plano);
// The flat pass alone, for the tests: false where it gives up on `texto`
// (`leitura` then holds a part of it), which LerJson then reads with
// RapidJSON.
bool LerJsonPlano(std::u16string_view texto, bool anotar_desconhecidos, LeituraJson& leitura);

// What a string's content reads as, read again by the same rules: a scalar
// kind (Falso, Verdadeiro, Inteiro, Natural, Longo, Real) with its value, or
// Ausente when it reads as no scalar (a string, null, an object or array,
// nothing). Only `tipo`, `inteiro`, `natural` and, for Longo, `texto` (within
// `conteudo`) are set.
ValorJson LerEscalar(std::u16string_view conteudo);

// Maps a parameter text onto the record. The record's texts may point into
// `texto` and into this object: both must outlive Parametros().
class MapeamentoJson {
 public:
  // With `anotar_desconhecidos`, the names of members that match no field
  // are kept in Leitura().desconhecidos.
  explicit MapeamentoJson(std::u16string_view texto, bool anotar_desconhecidos = false);
  ~MapeamentoJson();
  MapeamentoJson(const MapeamentoJson&) = delete;
  MapeamentoJson& operator=(const MapeamentoJson&) = delete;

  const ParametrosConsulta& Parametros() const { return par_; }
  const LeituraJson& Leitura() const { return leitura_; }

  // Fields that took a value, counted from the first; kNumeroCampos when the
  // mapping ran through. When the root is no object, 0.
  std::size_t CamposMapeados() const { return mapeados_; }
  // Why the field at CamposMapeados() kept its default: Nenhum when all
  // mapped or the root is null or no value, RaizNaoObjeto when the root is
  // another value than an object.
  MotivoParada Motivo() const { return motivo_; }

 private:
  void Aplicar();

  LeituraJson leitura_;
  std::size_t mapeados_ = 0;
  MotivoParada motivo_ = MotivoParada::Nenhum;
  ParametrosConsulta par_;
  // Numbers given for text fields, in their decimal form, one after the other.
  std::u16string numeros_;
};

}  // namespace qvconsulta::detalhe

#endif  // QVCONSULTA_INTERNO_MAPEAMENTOJSON_H_
