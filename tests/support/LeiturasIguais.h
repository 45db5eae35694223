// Whether two readings of one parameter text found the same: every field of
// LeituraJson, each string's content and, for a view into the text, its
// place there. The reader's flat pass is checked against RapidJSON alone
// (CaminhoJson::Referencia) with this, text by text.
#ifndef QVCONSULTA_TESTS_SUPPORT_LEITURASIGUAIS_H_
#define QVCONSULTA_TESTS_SUPPORT_LEITURASIGUAIS_H_

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

#include "qvconsulta/interno/MapeamentoJson.h"

namespace qvconsulta::teste {

// The first thing the readings `a` and `b` of `texto` differ in, or nothing.
inline std::string DiferencaLeituras(std::u16string_view texto, const detalhe::LeituraJson& a,
                                     const detalhe::LeituraJson& b) {
  // Where a view stands: its offset in the text, or past the text's end
  // when it is the reading's own (decoded) or the mapping's.
  auto lugar = [texto](std::u16string_view v) -> std::size_t {
    const std::less_equal<const char16_t*> antes;
    if (!v.empty() && antes(texto.data(), v.data()) &&
        antes(v.data() + v.size(), texto.data() + texto.size())) {
      return static_cast<std::size_t>(v.data() - texto.data());
    }
    return texto.size() + 1;
  };
  if (a.raiz != b.raiz) return "root";
  if (a.consumido != b.consumido) return "consumed";
  if (a.resto != b.resto) return "rest";
  if (a.posicao_erro != b.posicao_erro) return "error position";
  if (std::strcmp(a.motivo_erro, b.motivo_erro) != 0) return "error reason";
  for (std::size_t i = 0; i < a.membros.size(); ++i) {
    const detalhe::ValorJson& x = a.membros[i];
    const detalhe::ValorJson& y = b.membros[i];
    const std::string campo = "member " + std::to_string(i) + ": ";
    if (x.tipo != y.tipo) return campo + "kind";
    if (x.inteiro != y.inteiro || x.natural != y.natural) return campo + "whole value";
    if (std::bit_cast<std::uint64_t>(x.real) != std::bit_cast<std::uint64_t>(y.real)) {
      return campo + "real value";
    }
    if (x.texto != y.texto || lugar(x.texto) != lugar(y.texto)) return campo + "text";
    if (x.inicio != y.inicio || x.fim != y.fim) return campo + "span";
    if (x.nome != y.nome) return campo + "name's place";
  }
  if (a.desconhecidos != b.desconhecidos) return "unknown names";
  if (a.desconhecidos_em != b.desconhecidos_em || a.desconhecidos_fim != b.desconhecidos_fim) {
    return "unknown members' places";
  }
  if (a.repetidos.size() != b.repetidos.size()) return "repeated members";
  for (std::size_t i = 0; i < a.repetidos.size(); ++i) {
    const detalhe::LeituraJson::Repetido& x = a.repetidos[i];
    const detalhe::LeituraJson::Repetido& y = b.repetidos[i];
    if (x.campo != y.campo || x.nome != y.nome || x.fim != y.fim) return "repeated members";
  }
  if (a.proprio != b.proprio) return "decoded strings";
  return {};
}

// The difference between the flat pass and RapidJSON alone on `texto`, with
// and without the diagnosis' notes, or nothing.
inline std::string DiferencaDoPlano(std::u16string_view texto) {
  for (bool anotar : {false, true}) {
    detalhe::LeituraJson plano, referencia;
    detalhe::LerJson(texto, anotar, plano, detalhe::CaminhoJson::Plano);
    detalhe::LerJson(texto, anotar, referencia, detalhe::CaminhoJson::Referencia);
    const std::string d = DiferencaLeituras(texto, plano, referencia);
    if (!d.empty()) return (anotar ? "with notes, " : "") + d;
  }
  return {};
}

}  // namespace qvconsulta::teste

#endif  // QVCONSULTA_TESTS_SUPPORT_LEITURASIGUAIS_H_
