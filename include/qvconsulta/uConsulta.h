// The executive general query: parameter text in, SQL text out.
#ifndef QVCONSULTA_UCONSULTA_H_
#define QVCONSULTA_UCONSULTA_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "qvconsulta/uClassesCompartilhadas.h"

namespace qvconsulta {

// Maps `parametros` (JSON) onto a TConsultaGeralPar and composes the query.
// Never fails for content. Throws std::bad_alloc when memory runs out, which
// includes a query longer than this build can hold in one text (PTRDIFF_MAX
// bytes; about 2^30 code units on 32-bit builds): that is found while the
// length is counted, before any storage is reserved or written.
std::u16string ConsultaExecutivaGeral(std::u16string_view parametros);

// The query for an already mapped record.
std::u16string ComporConsulta(const TConsultaGeralPar& par);

// Where a composition writes its text, for callers that own the storage (the
// module boundary writes straight into a boundary string). Reservar is called
// exactly once per composition, with the exact length in UTF-16 code units,
// and must return room for that many (no terminator is written); it may throw
// (a length its storage cannot hold must throw, not truncate), and the
// exception passes to the composition's caller.
class DestinoTexto {
 public:
  virtual char16_t* Reservar(std::size_t comprimento) = 0;

 protected:
  ~DestinoTexto() = default;
};

// ConsultaExecutivaGeral and ComporConsulta writing into `destino`.
void ConsultaExecutivaGeral(std::u16string_view parametros, DestinoTexto& destino);
void ComporConsulta(const TConsultaGeralPar& par, DestinoTexto& destino);

}  // namespace qvconsulta

#endif  // QVCONSULTA_UCONSULTA_H_
