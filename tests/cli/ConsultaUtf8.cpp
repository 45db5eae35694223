// The query of a parameter file through the C++ API, turned into UTF-8 by
// qvconsulta::ParaUtf8 and written to OUT as one line, as the tool writes it
// to standard output; ParaUtf8.cmake compares the two.
//   qvconsulta_consulta_utf8 PARAMS.json OUT
#include <exception>
#include <fstream>
#include <iostream>
#include <string>

#include "qvconsulta/qvconsulta.h"
#include "support/Texto.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: qvconsulta_consulta_utf8 PARAMS.json OUT\n";
    return 2;
  }
  try {
    namespace teste = qvconsulta::teste;
    const std::u16string parametros = teste::U16(teste::LerArquivo(argv[1]));
    std::ofstream saida(argv[2], std::ios::binary);
    saida << qvconsulta::ParaUtf8(qvconsulta::ConsultaExecutivaGeral(parametros)) << '\n';
    saida.close();
    if (!saida) {
      std::cerr << "cannot write " << argv[2] << '\n';
      return 1;
    }
  } catch (const std::exception& e) {
    std::cerr << e.what() << '\n';
    return 1;
  }
  return 0;
}
