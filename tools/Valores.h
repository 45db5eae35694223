// What the run subcommand does with the texts a database and its user give:
// passwords kept out of messages, the timeout's seconds, what a connection
// can carry, dates with their era, decimals summed exactly.
#ifndef QVCONSULTA_TOOLS_VALORES_H_
#define QVCONSULTA_TOOLS_VALORES_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qvconsulta::ferramenta {

// Whether two ASCII texts are equal, letter case aside (column names, keys of
// a connection string).
bool IguaisSemCaixa(std::string_view a, std::string_view b);

// The connection string `cadeia` with the value of every PWD= and PASSWORD=
// key replaced by "***", as the connection string syntax reads it: keys in
// any case with blanks around them, a value in braces holding ';' and "}}"
// for '}'. Nothing else of it changes.
std::string MascararCadeia(std::string_view cadeia);

// A driver's message as it may be printed: where it quotes the connection
// string `cadeia` whole, that quotation masked as MascararCadeia does; nothing
// else of the message changes.
std::string MascararMensagem(std::string_view mensagem, std::string_view cadeia);

// The most seconds --timeout takes: what a driver that counts the timeout in
// milliseconds in 32 bits (psqlODBC does) can hold. A macro as well, for the
// help text to name it.
#define QVCONSULTA_TEMPO_MAXIMO 2147483
inline constexpr unsigned long kTempoMaximo = QVCONSULTA_TEMPO_MAXIMO;
static_assert(kTempoMaximo == INT32_MAX / 1000);

// --timeout's value: whole seconds written in digits alone; nothing for any
// other text. A value above kTempoMaximo gives kTempoMaximo + 1.
std::optional<unsigned long> LerSegundos(std::string_view texto);

// The characters of `texto` that a connection whose driver takes ASCII only
// (`apenas_ascii`), or UTF-8, cannot carry unchanged, for a message: each
// once, by its code point and itself ("U+0661 '١'", an unpaired surrogate or
// a control by its code point alone), the first few and how many more. Empty
// when every character passes.
std::string CaracteresSemPassagem(std::u16string_view texto, bool apenas_ascii);

// A date or timestamp as a driver writes it in text (ODBC's yyyy-mm-dd
// hh:mm:ss.f...) in the tool's form: the same with the seconds always there
// and the fraction without trailing zeros, and a date before the common era
// as PostgreSQL writes it, "0044-03-15 BC", whether the driver marks it so or
// with an ISO 8601 year of zero or below ("-0043-03-15"). Any other text comes
// back as it is.
std::string EscreverData(std::string_view texto);

// The exact sum of two decimal numbers written as a database writes them
// ("-12", "1234.50", "1.5E+3"); empty when either is not such a number.
std::string SomarDecimais(std::string_view a, std::string_view b);

// A decimal number as a database writes it in one form for every way of
// writing its value: "184.00", "184", "+1.84E2" and "184.0" all give "184",
// "-0.0" gives "0"; empty when it is no such number.
std::string DecimalCanonico(std::string_view s);

}  // namespace qvconsulta::ferramenta

#endif  // QVCONSULTA_TOOLS_VALORES_H_
