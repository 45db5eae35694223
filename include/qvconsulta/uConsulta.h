/// @file
/// The executive general query: parameter text in, SQL text out.
#ifndef QVCONSULTA_UCONSULTA_H_
#define QVCONSULTA_UCONSULTA_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qvconsulta/uClassesCompartilhadas.h"

namespace qvconsulta {

/// The union branches, one line each, in the order the query holds them: its
/// enumerator, the routine that builds it, its ORIGEM letter, the Boolean
/// field that includes it (Sempre: it is always there) and what it reports.
/// The composition, the diagnosis and the branch enumeration all read this
/// list; a branch is one line here and its builder routine.
#define QVCONSULTA_RAMOS(RAMO)                                                                   \
  RAMO(Pecas, MontarRamoPecas, 'P', Sempre, "parts invoices")                                    \
  RAMO(Veiculos, MontarRamoVeiculos, 'V', Sempre, "vehicle invoices")                            \
  RAMO(VendaDireta, MontarRamoVendaDireta, 'V', VendaDireta, "direct vehicle sales")             \
  RAMO(Servicos, MontarRamoServicos, 'S', Sempre, "service invoices")                            \
  RAMO(VendasInternas, MontarRamoVendasInternas, 'S', VendasInternas,                            \
       "internal workshop services")                                                             \
  RAMO(OutrosServicos, MontarRamoOutrosServicos, 'L', OutrosServicos, "other services")          \
  RAMO(RevisaoHonda, MontarRamoRevisaoHonda, 'S', nf_honda, "Honda review invoices")             \
  RAMO(DevolucaoOutrosServicos, MontarRamoDevolucaoOutrosServicos, 'L', OutrosServicosDevolucao, \
       "other-service returns")

enum class Ramo : std::uint8_t {
#define QVCONSULTA_ENUMERADOR(enumerador, rotina, letra, inclusao, texto) enumerador,
  QVCONSULTA_RAMOS(QVCONSULTA_ENUMERADOR)
#undef QVCONSULTA_ENUMERADOR
};

struct DescritorRamo {
  Ramo ramo;
  std::u16string_view rotina;  ///< "MontarRamoPecas"
  char16_t origem;             ///< u'P'
  std::u16string_view campo;   ///< the field that includes it, "VendaDireta"; empty: always there
  std::u16string_view descricao;
};

namespace detalhe {
constexpr std::u16string_view CampoDeInclusao(std::u16string_view campo) {
  return campo == u"Sempre" ? std::u16string_view() : campo;
}
}  // namespace detalhe

inline constexpr DescritorRamo kRamos[] = {
#define QVCONSULTA_DESCRITOR(enumerador, rotina, letra, inclusao, texto) \
  {Ramo::enumerador, u"" #rotina, u##letra, detalhe::CampoDeInclusao(u"" #inclusao), u"" texto},
    QVCONSULTA_RAMOS(QVCONSULTA_DESCRITOR)
#undef QVCONSULTA_DESCRITOR
};

inline constexpr const DescritorRamo& Descritor(Ramo ramo) {
  return kRamos[static_cast<std::size_t>(ramo)];
}
/// The builder routine of a branch ("MontarRamoPecas") and its origin letter ('P').
inline constexpr std::u16string_view NomeRamo(Ramo ramo) { return Descritor(ramo).rotina; }
inline constexpr char16_t OrigemRamo(Ramo ramo) { return Descritor(ramo).origem; }

/// The branches the query for `par` holds, in order: the three always there,
/// and each other one whose field is set.
std::vector<Ramo> RamosDaConsulta(const TConsultaGeralPar& par);

/// The text the composition writes for one branch of the query for `par`,
/// without the " union " that joins it to the branch before: a select that
/// runs alone. The query is these texts of RamosDaConsulta(par) joined by
/// " union ". Empty when the query holds no such branch.
std::u16string ComporRamo(const TConsultaGeralPar& par, Ramo ramo);

/// The part of a select a span of the query stands in: its select list, its
/// from clause (joins and their conditions included), its where clause, its
/// group by; Uniao is the frame's " union " between two branches.
enum class Clausula : std::uint8_t { Uniao, Select, From, Where, GroupBy };

/// How the JSON forms spell a clause: "union", "select", "from", "where",
/// "group by".
std::u16string_view NomeClausula(Clausula clausula);

/// Where one span of a composed query comes from.
struct Proveniencia {
  std::size_t inicio = 0, fim = 0;  ///< [inicio, fim) in UTF-16 code units of the query
  std::optional<Ramo> ramo;         ///< the branch; none for the frame's " union "
  Clausula clausula = Clausula::Uniao;
  /// The field whose value the span is (a text field's value, an integer
  /// written in decimal, or the whole filter of a key list), as kNomesCampos
  /// spells it; empty for the composition's own text. A field's span may be
  /// empty: an empty Periodo still stands where the period goes.
  std::u16string_view campo;

  friend bool operator==(const Proveniencia&, const Proveniencia&) = default;
};

/// A query with the provenance of each of its spans: in order, each span
/// starting where the one before ends, the first at 0 and the last ending at
/// sql.size(). Adjacent spans of the composition's own text in the same
/// branch and clause are one span.
struct ConsultaRastreada {
  std::u16string sql;
  std::vector<Proveniencia> proveniencias;
};

/// The query for `par`, the same text ComporConsulta writes, and where each
/// of its spans comes from. Throws std::bad_alloc when memory runs out.
ConsultaRastreada ComporComProveniencia(const TConsultaGeralPar& par);

/// The same for a parameter text, mapped as ConsultaExecutivaGeral maps it.
ConsultaRastreada ConsultaComProveniencia(std::u16string_view parametros);

/// The provenance of the spans of ComporRamo(par, ramo), composed whether or
/// not the query for `par` includes the branch: which of the record's fields
/// the branch would read, and where. Positions count from the branch's first
/// code unit.
std::vector<Proveniencia> ProvenienciaDoRamo(const TConsultaGeralPar& par, Ramo ramo);

/// The BancoDados that selects the vehicle branch's DB2 form, compared
/// exactly and case-sensitively: the one comparison of a value's content.
inline constexpr std::u16string_view kBancoDadosDB2 = u"DB2";

/// Whether the vehicle branch takes its deduction from the DB2 lateral
/// subquery (BancoDados exactly kBancoDadosDB2) rather than from
/// DeducoesVeiculos.
bool UsaFormaDB2(const TConsultaGeralPar& par);

/// Maps `parametros` (JSON) onto a TConsultaGeralPar and composes the query.
/// Never fails for content. Throws std::bad_alloc when memory runs out, which
/// includes a query longer than this build can hold in one text (PTRDIFF_MAX
/// bytes; about 2^30 code units on 32-bit builds): that is found while the
/// length is counted, before any storage is reserved or written.
std::u16string ConsultaExecutivaGeral(std::u16string_view parametros);

/// The query for an already mapped record.
std::u16string ComporConsulta(const TConsultaGeralPar& par);

/// Where a composition writes its text, for callers that own the storage and
/// want it of the text's length from the start. Reservar is called
/// exactly once per composition, with the exact length in UTF-16 code units,
/// and must return room for that many (no terminator is written); it may throw
/// (a length its storage cannot hold must throw, not truncate), and the
/// exception passes to the composition's caller.
class DestinoTexto {
 public:
  virtual char16_t* Reservar(std::size_t comprimento) = 0;

 protected:
  ~DestinoTexto() = default;
};

/// ConsultaExecutivaGeral and ComporConsulta writing into `destino`.
void ConsultaExecutivaGeral(std::u16string_view parametros, DestinoTexto& destino);
void ComporConsulta(const TConsultaGeralPar& par, DestinoTexto& destino);

/// Defined where DestinoAjustavel is, for code built against several versions.
#define QVCONSULTA_DESTINO_AJUSTAVEL 1

/// Where a composition writes its text in one pass, for callers whose storage
/// can be told the text's length afterwards (the module boundary's strings),
/// where a DestinoTexto, told the length first, takes a counting pass and a
/// writing one. Reservar is called once or twice: with a capacity of the composition's
/// choosing (some tens of thousands of code units) when the record's texts
/// are short, and with the text's exact length when they are long or the
/// text turned out longer than that capacity (what was written before is
/// then discarded). It must return room for that many UTF-16 code units, or
/// throw (a capacity its storage cannot hold must throw, not truncate). Then
/// Ajustar is called once: the text is the first `comprimento` code units of
/// the last room, no more than its capacity (no terminator is written). An
/// exception either throws passes to the composition's caller.
class DestinoAjustavel {
 public:
  virtual char16_t* Reservar(std::size_t capacidade) = 0;
  virtual void Ajustar(std::size_t comprimento) = 0;

 protected:
  ~DestinoAjustavel() = default;
};

/// ConsultaExecutivaGeral and ComporConsulta writing into `destino`.
void ConsultaExecutivaGeral(std::u16string_view parametros, DestinoAjustavel& destino);
void ComporConsulta(const TConsultaGeralPar& par, DestinoAjustavel& destino);

}  // namespace qvconsulta

#endif  // QVCONSULTA_UCONSULTA_H_
