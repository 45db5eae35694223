// The parameter record as the composition reads it, and the JSON mapping that
// fills it, with what the mapping did for callers that want to explain it.
#ifndef QVCONSULTA_SRC_PARAMETROS_H_
#define QVCONSULTA_SRC_PARAMETROS_H_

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

ParametrosConsulta Vista(const TConsultaGeralPar& par);
TConsultaGeralPar Copia(const ParametrosConsulta& par);

// A JSON value as the mapping sees it.
struct ValorJson {
  enum class Tipo : std::uint8_t {
    Ausente,  // no member of that name
    Nulo,
    Falso,
    Verdadeiro,
    Inteiro,  // negative whole number
    Natural,  // non-negative whole number
    Real,     // fraction, exponent, or a whole number beyond 64 bits
    Texto,
    Objeto,
    Lista,
  };
  Tipo tipo = Tipo::Ausente;
  std::int64_t inteiro = 0;
  std::uint64_t natural = 0;
  double real = 0;
  std::u16string_view texto;  // into the parameter text or into `proprio`
  std::u16string proprio;     // a text whose unescaped form is not in the parameter text
  std::size_t inicio = 0, fim = 0;  // where the member's value stands in the parameter text
};

// The root of the parameter text.
enum class RaizJson : std::uint8_t {
  Nenhuma,  // no complete JSON value: empty, truncated or malformed
  Nulo,
  Objeto,
  Outra,  // array, string, number or boolean
};

// Why a field did not take a value from its member.
enum class MotivoParada : std::uint8_t {
  Nenhum,
  MembroAusente,
  Nulo,
  Fracao,          // a number with a fraction or exponent, in an Integer or Boolean field
  ObjetoOuLista,
  TextoSemNumero,  // a string whose content reads as no number or boolean
};

// Maps a parameter text onto the record. The record's texts may point into
// `texto` and into this object: both must outlive Parametros().
class MapeamentoJson {
 public:
  // With `anotar_desconhecidos`, the names of members that match no field
  // are kept for MembrosDesconhecidos().
  explicit MapeamentoJson(std::u16string_view texto, bool anotar_desconhecidos = false);
  ~MapeamentoJson();
  MapeamentoJson(const MapeamentoJson&) = delete;
  MapeamentoJson& operator=(const MapeamentoJson&) = delete;

  const ParametrosConsulta& Parametros() const { return par_; }

  RaizJson Raiz() const { return raiz_; }
  // Code units the first JSON value took (what follows it is ignored).
  std::size_t Consumido() const { return consumido_; }
  // Fields that took a value, counted from the first; kNumeroCampos when the
  // mapping ran through. When the root is no object, 0.
  std::size_t CamposMapeados() const { return mapeados_; }
  // Why the field at CamposMapeados() kept its default (Nenhum when all mapped).
  MotivoParada Motivo() const { return motivo_; }
  // When Raiz() is Nenhuma: the offset at which the reader gave up, and why
  // (a sentence in English).
  std::size_t PosicaoErro() const { return posicao_erro_; }
  const char* MotivoErro() const { return motivo_erro_; }
  const ValorJson& Membro(std::size_t campo) const { return membros_[campo]; }
  const std::vector<std::u16string>& MembrosDesconhecidos() const { return desconhecidos_; }

 private:
  friend class ManipuladorRaiz;

  void Aplicar();

  std::u16string_view texto_;
  std::array<ValorJson, kNumeroCampos> membros_;
  std::vector<std::u16string> desconhecidos_;
  bool anotar_desconhecidos_;
  RaizJson raiz_ = RaizJson::Nenhuma;
  std::size_t consumido_ = 0;
  std::size_t mapeados_ = 0;
  MotivoParada motivo_ = MotivoParada::Nenhum;
  std::size_t posicao_erro_ = 0;
  const char* motivo_erro_ = "";
  ParametrosConsulta par_;
};

}  // namespace qvconsulta::detalhe

#endif  // QVCONSULTA_SRC_PARAMETROS_H_
