// Helpers shared by the tests: UTF-8 for messages, files, and a readable
// account of where two long texts part.
#ifndef QVCONSULTA_TESTS_SUPPORT_TEXTO_H_
#define QVCONSULTA_TESTS_SUPPORT_TEXTO_H_

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>

#include "qvconsulta/interno/Codificacao.h"

namespace qvconsulta::teste {

inline std::string U8(std::u16string_view s) { return detalhe::ParaUtf8(s); }

inline std::u16string U16(std::string_view s) {
  std::size_t pos = 0;
  auto r = detalhe::DeUtf8(s, pos);
  if (!r) throw std::runtime_error("test text is not UTF-8");
  return *r;
}

inline std::string LerArquivo(const std::string& caminho) {
  std::ifstream f(caminho, std::ios::binary);
  if (!f) throw std::runtime_error("cannot read " + caminho);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Empty when equal; otherwise where they part, with some context on each side.
inline std::string Diferenca(std::string_view obtido, std::string_view esperado) {
  std::size_t i = 0;
  while (i < obtido.size() && i < esperado.size() && obtido[i] == esperado[i]) ++i;
  if (i == obtido.size() && i == esperado.size()) return {};
  std::size_t de = i > 60 ? i - 60 : 0;
  return "texts part at byte " + std::to_string(i) + " (got " + std::to_string(obtido.size()) +
         " bytes, expected " + std::to_string(esperado.size()) + ")\n  got:      ..." +
         std::string(obtido.substr(de, 120)) + "\n  expected: ..." +
         std::string(esperado.substr(de, 120)) + "\n  common:   ..." +
         std::string(esperado.substr(de, i - de)) + "^";
}

}  // namespace qvconsulta::teste

#endif  // QVCONSULTA_TESTS_SUPPORT_TEXTO_H_
