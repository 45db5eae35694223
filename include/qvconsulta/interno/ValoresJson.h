// Internal to this repository, not installed: the count of live JSON values,
// which the module checks at unload and the tests after every call.
#ifndef QVCONSULTA_INTERNO_VALORESJSON_H_
#define QVCONSULTA_INTERNO_VALORESJSON_H_

#include <cstdint>

namespace qvconsulta::detalhe {

// JSON values (parse contexts) alive in this process right now. Every call
// releases what it created, so this is zero whenever no mapping is running.
std::int64_t ValoresJsonVivos() noexcept;

}  // namespace qvconsulta::detalhe

#endif  // QVCONSULTA_INTERNO_VALORESJSON_H_
