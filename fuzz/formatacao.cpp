// The readable layout of any text taken as a query. Input: the text as UTF-16
// code units. Whatever the text, FormatarConsulta changes only its blanks, by
// the rule of ConferirFormatacao.h. (The diagnostico target applies the same
// rule to composed queries.)
#include "qvconsulta/Formatacao.h"

#include <cstddef>
#include <cstdint>
#include <string>

#include "Apoio.h"
#include "ConferirFormatacao.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
  const std::u16string sql = qvconsulta::fuzz::TextoDeBytes(dados, tamanho);
  qvconsulta::fuzz::ConferirFormatacao(sql, qvconsulta::FormatarConsulta(sql));
  return 0;
}
