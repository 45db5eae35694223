/// @file
/// What a parameter text does: how the mapping read it, which branches the
/// query will hold, and what in it makes the composed SQL fail or surprise.
/// The mapping itself reports nothing; this is for the host's developer.
#ifndef QVCONSULTA_DIAGNOSTICO_H_
#define QVCONSULTA_DIAGNOSTICO_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qvconsulta/Formatacao.h"
#include "qvconsulta/uClassesCompartilhadas.h"
#include "qvconsulta/uConsulta.h"

namespace qvconsulta {

/// The kind of a member's value, as the text writes it.
enum class TipoMembro : std::uint8_t { Ausente, Nulo, Booleano, Numero, Texto, Objeto, Lista };

/// A place in the parameter text: code units from its start, and the line and
/// column (both from 1; a column counts code points) for people.
struct PosicaoTexto {
  std::size_t deslocamento = 0, linha = 1, coluna = 1;
};

/// What the mapping did with one field.
enum class EstadoCampo : std::uint8_t {
  Mapeado,  ///< took its value from its member (a text field given null takes the empty text)
  Ausente,  ///< a text field without a member: empty, and the mapping went on
  Parada,   ///< the mapping stopped at this field: it keeps its default
  NaoLido,  ///< after the stop, or the text holds no object: keeps its default
};

struct CampoDiagnostico {
  std::u16string_view nome;
  EstadoCampo estado = EstadoCampo::NaoLido;
  TipoMembro tipo = TipoMembro::Ausente;
  std::u16string texto;  ///< the member's value as the text writes it; empty without a member
  /// Where its member stands (the opening quote of its name); none without one.
  std::optional<PosicaoTexto> posicao;
  /// The member's extent in the text: from the opening quote of its name to
  /// one past its value, which `texto` ends; empty without a member.
  Intervalo membro;
  /// Earlier members of the same name, which the last one replaced: ignored.
  std::vector<Intervalo> repetidos;
};

/// A member whose name is no field's. `campo` is the field it probably means
/// (empty when none is close): the same name in another letter case when
/// `so_caixa`, else a name one or two letters away.
struct MembroDesconhecido {
  std::u16string nome;
  std::u16string_view campo;
  bool so_caixa = false;
  PosicaoTexto posicao;  ///< where it stands (the opening quote of its name)
  Intervalo membro;      ///< from there to one past its value
};

/// A warning is about SQL that fails or does something else than the text
/// suggests; a note is about a value that has no effect.
enum class Gravidade : std::uint8_t { Aviso, Nota };

/// What a finding is about, one line each: its code, which NomeCodigo spells,
/// whether it predicts that the database rejects the query, and whether it
/// says why its field's value has no effect (then the field draws no
/// SemEfeito note beside it).
#define QVCONSULTA_CODIGOS_AVISO(CODIGO)                                                      \
  CODIGO(TextoNaoJson, false, false)         /* no complete JSON value: all defaults */       \
  CODIGO(RaizNula, false, false)             /* the text is null: all defaults */             \
  CODIGO(TextoAposValor, false, false)       /* text after the first value, ignored */        \
  CODIGO(MembroDesconhecido, false, false)   /* a member that matches no field */             \
  CODIGO(PeriodoVazio, true, false)          /* "between" with nothing after it */            \
  CODIGO(PeriodoSemPar, false, true)         /* one of Periodo2, Periodo3: both ignored */    \
  CODIGO(DeducoesVeiculosVazia, true, false) /* expression form without an expression */      \
  CODIGO(BancoDadosQuaseDB2, false, true)    /* "DB2" in another letter case or blanks */     \
  CODIGO(ListaSemItens, false, false)        /* a key list of blanks: selects nothing */      \
  CODIGO(ItemVazio, true, false)             /* an empty key or part: nothing after "=" */    \
  CODIGO(ValorNaoLiteral, false, false)      /* a key value no number nor quoted text */      \
  CODIGO(TimesNaoFiltra, false, false)       /* the team condition stands in a left join */   \
  CODIGO(ChaveCurta, false, false)           /* fewer parts than columns: the last repeats */ \
  CODIGO(ChaveLonga, false, false)           /* more parts than columns: the rest ignored */  \
  CODIGO(SemEfeito, false, false)            /* a value with no effect on this query */       \
  CODIGO(InteiroTruncado, false, false)      /* beyond 32 bits: its low 32 bits count */      \
  CODIGO(NumeroEmTexto, false, false)        /* a number or boolean given as a string */

enum class CodigoAviso : std::uint8_t {
#define QVCONSULTA_ENUMERADOR(codigo, rejeita, sem_efeito) codigo,
  QVCONSULTA_CODIGOS_AVISO(QVCONSULTA_ENUMERADOR)
#undef QVCONSULTA_ENUMERADOR
};

struct Aviso {
  Gravidade gravidade = Gravidade::Aviso;
  CodigoAviso codigo = CodigoAviso::TextoNaoJson;
  std::u16string_view campo;  ///< the field it is about, or empty
  std::u16string mensagem;    ///< one sentence in English that names the field and the reason
  /// The spans of the query it is about, as indices into
  /// DiagnosticoParametros::proveniencias: those of its field. A value with
  /// no effect has none.
  std::vector<std::size_t> proveniencias{};
  /// Where in the parameter text it points: the member it is about (for a
  /// field, the field's member), where the text stops being JSON, where the
  /// ignored text starts; none when the text holds no such member.
  std::optional<PosicaoTexto> posicao{};
};

struct DiagnosticoParametros {
  RaizParametros raiz = RaizParametros::Nenhuma;
  std::size_t consumido = 0;  ///< code units the first JSON value took

  /// When `raiz` is Nenhuma: where the reader gave up, and why ("missing a
  /// comma or '}' after an object member").
  PosicaoTexto erro_em;
  std::u16string erro;

  /// What follows the first value when it is more than blanks and comments
  /// (it is ignored), and where it starts.
  PosicaoTexto resto_em;
  std::u16string resto;

  /// The mapping: fields that took a value, counted from the first, and why
  /// the field at `campos_mapeados` did not (Nenhum when none stopped it).
  std::size_t campos_mapeados = 0;
  MotivoParada motivo = MotivoParada::Nenhum;
  std::u16string parada;  ///< why, in one sentence; empty without a stop
  /// Members the text gives for fields after the stop: ignored.
  std::size_t membros_ignorados = 0;

  std::array<CampoDiagnostico, kNumeroCampos> campos;
  std::vector<MembroDesconhecido> desconhecidos;

  /// The record the composition reads, and what it makes of it.
  TConsultaGeralPar parametros;
  std::vector<Ramo> ramos;
  bool forma_db2 = false;  ///< the vehicle branch's lateral DB2 deduction subquery
  /// Where each span of the query comes from (ComporComProveniencia).
  std::vector<Proveniencia> proveniencias;

  std::vector<Aviso> avisos;  ///< in the order of the fields they are about

  bool Parou() const { return motivo != MotivoParada::Nenhum; }
  /// Whether any finding is a warning (notes do not count).
  bool TemAvisos() const;
};

/// Diagnoses `parametros` by the same mapping the composition uses. Reads the
/// text only: the query composed from it is the same whether or not it was
/// diagnosed. Throws std::bad_alloc when memory runs out.
DiagnosticoParametros DiagnosticarParametros(std::u16string_view parametros);

/// The diagnosis as one JSON object (UTF-16; unpaired surrogates escaped).
std::u16string DiagnosticoEmJson(const DiagnosticoParametros& diagnostico);

/// A query and its provenance as one JSON object, {"sql": ..., "spans":
/// [...]}, the spans as in the diagnosis' JSON form.
std::u16string ConsultaRastreadaEmJson(const ConsultaRastreada& consulta);

/// Whether a finding of this code predicts that the database rejects the
/// query (PeriodoVazio, DeducoesVeiculosVazia, ItemVazio), and whether it says
/// why its field's value has no effect (PeriodoSemPar, BancoDadosQuaseDB2).
namespace detalhe {
inline constexpr bool kPreveRejeicao[] = {
#define QVCONSULTA_REJEITA(codigo, rejeita, sem_efeito) rejeita,
    QVCONSULTA_CODIGOS_AVISO(QVCONSULTA_REJEITA)
#undef QVCONSULTA_REJEITA
};
inline constexpr bool kExplicaSemEfeito[] = {
#define QVCONSULTA_SEM_EFEITO(codigo, rejeita, sem_efeito) sem_efeito,
    QVCONSULTA_CODIGOS_AVISO(QVCONSULTA_SEM_EFEITO)
#undef QVCONSULTA_SEM_EFEITO
};
}  // namespace detalhe
constexpr bool PreveRejeicao(CodigoAviso codigo) {
  return detalhe::kPreveRejeicao[static_cast<std::size_t>(codigo)];
}
constexpr bool ExplicaSemEfeito(CodigoAviso codigo) {
  return detalhe::kExplicaSemEfeito[static_cast<std::size_t>(codigo)];
}

/// Enumerator names, as the JSON form writes them ("PeriodoVazio", "Fracao").
std::u16string_view NomeCodigo(CodigoAviso codigo);
std::u16string_view NomeMotivo(MotivoParada motivo);

}  // namespace qvconsulta

#endif  // QVCONSULTA_DIAGNOSTICO_H_
