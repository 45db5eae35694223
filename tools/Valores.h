// What the run subcommand does with the texts a database and its user give:
// passwords kept out of messages, decimals summed exactly.
#ifndef QVCONSULTA_TOOLS_VALORES_H_
#define QVCONSULTA_TOOLS_VALORES_H_

#include <string>
#include <string_view>

namespace qvconsulta::ferramenta {

// Whether two ASCII texts are equal, letter case aside (column names, keys of
// a connection string).
bool IguaisSemCaixa(std::string_view a, std::string_view b);

// `texto` with the values of every PWD= and PASSWORD= key of the connection
// string `cadeia` replaced by "***", wherever they stand in it: what every
// message the subcommand prints goes through.
std::string MascararSenhas(std::string_view texto, std::string_view cadeia);

// The exact sum of two decimal numbers written as a database writes them
// ("-12", "1234.50", "1.5E+3"); empty when either is not such a number.
std::string SomarDecimais(std::string_view a, std::string_view b);

}  // namespace qvconsulta::ferramenta

#endif  // QVCONSULTA_TOOLS_VALORES_H_
