// The C++ API from an installed QvConsulta: composes the query of a parameter
// file and prints it. The texts are ASCII here, so widening and narrowing
// code units is a conversion; anything else is refused.
//   consulta PARAMS.json
#include <qvconsulta/qvconsulta.h>

#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: consulta PARAMS.json\n";
    return 2;
  }
  std::ifstream arquivo(argv[1], std::ios::binary);
  const std::string json{std::istreambuf_iterator<char>(arquivo), {}};
  if (!arquivo) {
    std::cerr << "consulta: cannot read " << argv[1] << '\n';
    return 2;
  }
  std::u16string parametros;
  for (const char c : json) {
    if (static_cast<unsigned char>(c) > 0x7F) {
      std::cerr << "consulta: the parameter text is not ASCII\n";
      return 2;
    }
    parametros += static_cast<char16_t>(c);
  }

  const std::u16string sql = qvconsulta::ConsultaExecutivaGeral(parametros);

  std::string saida;
  for (const char16_t u : sql) {
    if (u > 0x7F) {
      std::cerr << "consulta: the query is not ASCII\n";
      return 1;
    }
    saida += static_cast<char>(u);
  }
  std::cout << saida << '\n';
  return 0;
}
