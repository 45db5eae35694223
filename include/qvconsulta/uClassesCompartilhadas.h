// The report's parameter record and how a JSON parameter text fills it.
#ifndef QVCONSULTA_UCLASSESCOMPARTILHADAS_H_
#define QVCONSULTA_UCLASSESCOMPARTILHADAS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace qvconsulta {

// The parameters of one executive general query. Field order is part of the
// contract: the JSON mapping visits the fields in this order and stops at the
// first member that does not convert. A default-constructed record has every
// field at its default; being an aggregate, it also takes designated
// initializers: TConsultaGeralPar{.VendaDireta = true, .Periodo = u"..."}.
struct TConsultaGeralPar {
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
  std::u16string EmpresaRevenda{};
  std::u16string Transacoes{};
  std::u16string BancoDados{};
  std::u16string LinhasExcluidas{};
  std::u16string DeducoesVeiculos{};
  std::u16string Departamento{};
  std::u16string Times{};
  std::u16string Transacao_DescLivre{};
  std::u16string Transacao_DescLivreDevolucao{};
  std::u16string Periodo{};
  std::u16string Periodo2{};
  std::u16string Periodo3{};

  // Fills a record from a JSON parameter text. Never fails for content: text
  // that is not JSON, or not an object, gives the all-default record; the
  // first member that does not convert leaves it and every later field at its
  // default. Only exhaustion of memory throws (std::bad_alloc); a text longer
  // than 2^32 - 1 code units, more than the JSON reader can count, is taken
  // as such.
  static TConsultaGeralPar FromJson(std::u16string_view texto);

  friend bool operator==(const TConsultaGeralPar&,
                         const TConsultaGeralPar&) = default;
};

inline constexpr std::size_t kNumeroCampos = 23;

// Field names in declaration order, exactly as the JSON members are spelled.
extern const std::u16string_view kNomesCampos[kNumeroCampos];

// Calls visitar(name, field) for every field, in declaration order; the field
// is writable when `par` is.
template <class Par, class Visitante>
  requires std::is_same_v<std::remove_const_t<Par>, TConsultaGeralPar>
void VisitarCampos(Par& par, Visitante&& visitar) {
  visitar(kNomesCampos[0], par.ConsiderarRevenda);
  visitar(kNomesCampos[1], par.EmpresaPadrao);
  visitar(kNomesCampos[2], par.RevendaPadrao);
  visitar(kNomesCampos[3], par.VendasInternas);
  visitar(kNomesCampos[4], par.Separa_Val_Industrializacao);
  visitar(kNomesCampos[5], par.nf_honda);
  visitar(kNomesCampos[6], par.Nao_Subtrair_Franquia);
  visitar(kNomesCampos[7], par.SomarPCC_Servicos);
  visitar(kNomesCampos[8], par.VendaDireta);
  visitar(kNomesCampos[9], par.OutrosServicos);
  visitar(kNomesCampos[10], par.OutrosServicosDevolucao);
  visitar(kNomesCampos[11], par.EmpresaRevenda);
  visitar(kNomesCampos[12], par.Transacoes);
  visitar(kNomesCampos[13], par.BancoDados);
  visitar(kNomesCampos[14], par.LinhasExcluidas);
  visitar(kNomesCampos[15], par.DeducoesVeiculos);
  visitar(kNomesCampos[16], par.Departamento);
  visitar(kNomesCampos[17], par.Times);
  visitar(kNomesCampos[18], par.Transacao_DescLivre);
  visitar(kNomesCampos[19], par.Transacao_DescLivreDevolucao);
  visitar(kNomesCampos[20], par.Periodo);
  visitar(kNomesCampos[21], par.Periodo2);
  visitar(kNomesCampos[22], par.Periodo3);
}

// JSON values (parse contexts) alive in this process right now. Every call
// releases what it created, so this is zero whenever no mapping is running.
std::int64_t ValoresJsonVivos() noexcept;

}  // namespace qvconsulta

#endif  // QVCONSULTA_UCLASSESCOMPARTILHADAS_H_
