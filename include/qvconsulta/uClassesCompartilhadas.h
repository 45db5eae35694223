/// @file
/// The report's parameter record, the table of its fields, and how a JSON
/// parameter text fills it.
#ifndef QVCONSULTA_UCLASSESCOMPARTILHADAS_H_
#define QVCONSULTA_UCLASSESCOMPARTILHADAS_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

namespace qvconsulta {

template <class Texto>
struct TParametrosConsulta;

/// The parameters of one executive general query, with texts of its own.
using TConsultaGeralPar = TParametrosConsulta<std::u16string>;

namespace detalhe {
TConsultaGeralPar LerParametrosJson(std::u16string_view texto);
}  // namespace detalhe

/// The parameters of one executive general query, over the type of its texts:
/// TConsultaGeralPar owns them; the composition reads the same record with
/// views into the parameter text (TParametrosConsulta<std::u16string_view>).
/// Field order is part of the contract: the JSON mapping visits the fields in
/// this order and stops at the first member that does not convert. A
/// default-constructed record has every field at its default; being an
/// aggregate, it also takes designated initializers:
/// TConsultaGeralPar{.VendaDireta = true, .Periodo = u"..."}.
/// A field is one member here and one line in kCamposConsulta below.
template <class Texto>
struct TParametrosConsulta {
  std::int32_t ConsiderarRevenda = 0;
  std::int32_t EmpresaPadrao = 0;
  std::int32_t RevendaPadrao = 0;
  bool VendasInternas = false;
  bool Separa_Val_Industrializacao = false;
  bool nf_honda = false;
  bool Nao_Subtrair_Franquia = false;
  bool SomarPCC_Servicos = false;
  bool VendaDireta = false;
  bool OutrosServicos = false;
  bool OutrosServicosDevolucao = false;
  Texto EmpresaRevenda{};
  Texto Transacoes{};
  Texto BancoDados{};
  Texto LinhasExcluidas{};
  Texto DeducoesVeiculos{};
  Texto Departamento{};
  Texto Times{};
  Texto Transacao_DescLivre{};
  Texto Transacao_DescLivreDevolucao{};
  Texto Periodo{};
  Texto Periodo2{};
  Texto Periodo3{};

  /// Fills a record from a JSON parameter text. Never fails for content: text
  /// that is not JSON, or not an object, gives the all-default record; the
  /// first member that does not convert leaves it and every later field at its
  /// default. Only exhaustion of memory throws (std::bad_alloc); a text longer
  /// than 2^32 - 1 code units, more than the JSON reader can count, is taken
  /// as such.
  static TParametrosConsulta FromJson(std::u16string_view texto) {
    static_assert(std::is_same_v<Texto, std::u16string>,
                  "a record of views has nothing to hold the texts it would read");
    return detalhe::LerParametrosJson(texto);
  }

  friend bool operator==(const TParametrosConsulta&, const TParametrosConsulta&) = default;
};

/// The kind of a field, from its member's type.
enum class TipoCampo : std::uint8_t { Inteiro, Booleano, Texto };

/// One field: its name, exactly as the JSON member is spelled, and its member.
template <class Registro, class Valor>
struct CampoConsulta {
  std::u16string_view nome;
  Valor Registro::*membro;

  static constexpr TipoCampo kTipo = std::is_same_v<Valor, std::int32_t> ? TipoCampo::Inteiro
                                     : std::is_same_v<Valor, bool>       ? TipoCampo::Booleano
                                                                         : TipoCampo::Texto;
};

namespace detalhe {
template <class Registro, class Valor>
constexpr CampoConsulta<Registro, Valor> Campo(std::u16string_view nome, Valor Registro::*membro) {
  return {nome, membro};
}
}  // namespace detalhe

/// The fields, in declaration order: the order in which the mapping visits
/// them. Their number, names, kinds and visiting order all derive from here.
#define QVCONSULTA_CAMPO(nome) detalhe::Campo(u"" #nome, &Registro::nome)
template <class Texto, class Registro = TParametrosConsulta<Texto>>
inline constexpr std::tuple kCamposConsulta{
    QVCONSULTA_CAMPO(ConsiderarRevenda),
    QVCONSULTA_CAMPO(EmpresaPadrao),
    QVCONSULTA_CAMPO(RevendaPadrao),
    QVCONSULTA_CAMPO(VendasInternas),
    QVCONSULTA_CAMPO(Separa_Val_Industrializacao),
    QVCONSULTA_CAMPO(nf_honda),
    QVCONSULTA_CAMPO(Nao_Subtrair_Franquia),
    QVCONSULTA_CAMPO(SomarPCC_Servicos),
    QVCONSULTA_CAMPO(VendaDireta),
    QVCONSULTA_CAMPO(OutrosServicos),
    QVCONSULTA_CAMPO(OutrosServicosDevolucao),
    QVCONSULTA_CAMPO(EmpresaRevenda),
    QVCONSULTA_CAMPO(Transacoes),
    QVCONSULTA_CAMPO(BancoDados),
    QVCONSULTA_CAMPO(LinhasExcluidas),
    QVCONSULTA_CAMPO(DeducoesVeiculos),
    QVCONSULTA_CAMPO(Departamento),
    QVCONSULTA_CAMPO(Times),
    QVCONSULTA_CAMPO(Transacao_DescLivre),
    QVCONSULTA_CAMPO(Transacao_DescLivreDevolucao),
    QVCONSULTA_CAMPO(Periodo),
    QVCONSULTA_CAMPO(Periodo2),
    QVCONSULTA_CAMPO(Periodo3),
};
#undef QVCONSULTA_CAMPO

inline constexpr std::size_t kNumeroCampos =
    std::tuple_size_v<std::remove_cvref_t<decltype(kCamposConsulta<std::u16string>)>>;

/// Field names and kinds in declaration order.
inline constexpr std::array<std::u16string_view, kNumeroCampos> kNomesCampos = std::apply(
    [](const auto&... c) { return std::array<std::u16string_view, kNumeroCampos>{c.nome...}; },
    kCamposConsulta<std::u16string>);
inline constexpr std::array<TipoCampo, kNumeroCampos> kTiposCampos = std::apply(
    [](const auto&... c) {
      return std::array<TipoCampo, kNumeroCampos>{std::remove_cvref_t<decltype(c)>::kTipo...};
    },
    kCamposConsulta<std::u16string>);

/// The first value of a parameter text, as the JSON reader finds it.
enum class RaizParametros : std::uint8_t {
  Nenhuma,  ///< no complete JSON value (empty, truncated or malformed): read as null
  Nulo,
  Objeto,
  /// Any other value makes the mapping fail at once.
  Lista,
  Texto,
  Numero,
  Booleano,
};

/// Why the mapping stopped, one line each: the mapping gives these, and
/// NomeMotivo (qvconsulta/Diagnostico.h) spells them.
#define QVCONSULTA_MOTIVOS_PARADA(MOTIVO)                                               \
  MOTIVO(Nenhum)         /* it did not stop */                                          \
  MOTIVO(RaizNaoObjeto)  /* the text is an array, a string, a number or a boolean */    \
  MOTIVO(MembroAusente)  /* an Integer or Boolean field without a member */             \
  MOTIVO(Nulo)           /* null for an Integer or Boolean field */                     \
  MOTIVO(Fracao)         /* a number with a fraction or an exponent for one of those */ \
  MOTIVO(ObjetoOuLista)  /* an object or an array, which no field takes */              \
  MOTIVO(TextoSemNumero) /* a string whose content reads as no number or boolean */

enum class MotivoParada : std::uint8_t {
#define QVCONSULTA_ENUMERADOR(motivo) motivo,
  QVCONSULTA_MOTIVOS_PARADA(QVCONSULTA_ENUMERADOR)
#undef QVCONSULTA_ENUMERADOR
};

/// Calls visitar(indice, nome, campo) for the fields in declaration order as
/// long as it returns true; says whether it visited them all. The field is
/// writable when `par` is.
template <class Texto, class Par, class Visitante>
requires std::is_same_v<std::remove_const_t<Par>, TParametrosConsulta<Texto>>
bool PercorrerCampos(Par& par, Visitante&& visitar) {
  return [&]<std::size_t... I>(std::index_sequence<I...>) {
    return (visitar(I, std::get<I>(kCamposConsulta<Texto>).nome,
                    par.*std::get<I>(kCamposConsulta<Texto>).membro) &&
            ...);
  }
  (std::make_index_sequence<kNumeroCampos>{});
}

/// The record as one JSON object on one line, its members the fields in
/// declaration order: the text FromJson reads back to the same record.
std::u16string ParametrosEmJson(const TConsultaGeralPar& par);

/// Calls visitar(nome, campo) for every field, in declaration order.
template <class Texto, class Visitante>
void VisitarCampos(TParametrosConsulta<Texto>& par, Visitante&& visitar) {
  PercorrerCampos<Texto>(par, [&](std::size_t, std::u16string_view nome, auto& campo) {
    visitar(nome, campo);
    return true;
  });
}
template <class Texto, class Visitante>
void VisitarCampos(const TParametrosConsulta<Texto>& par, Visitante&& visitar) {
  PercorrerCampos<Texto>(par, [&](std::size_t, std::u16string_view nome, const auto& campo) {
    visitar(nome, campo);
    return true;
  });
}

}  // namespace qvconsulta

#endif  // QVCONSULTA_UCLASSESCOMPARTILHADAS_H_
