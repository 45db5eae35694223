// Structured parameters through the export. Input: drawn with
// FuzzedDataProvider, one draw per field in declaration order (the key lists
// built from key-list tokens), then how the host passes the text and what its
// result variable holds. The record is written as JSON; the export must give
// the text the core gives for that JSON and for the record itself, the same
// text again on a second call into the same variable, and release the
// earlier result, the parameter text and everything else it allocated.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "Apoio.h"
#include "Json.h"
#include "Modulo.h"
#include "qvconsulta/uClassesCompartilhadas.h"
#include "qvconsulta/uConsulta.h"

namespace {

using namespace std::string_view_literals;
using qvconsulta::TConsultaGeralPar;

// What key lists are made of, the odd pieces included: blanks, commas, dots,
// quotes, a combining mark, a surrogate pair and unpaired halves, NUL.
constexpr std::u16string_view kFichas[] = {
    u"1"sv,          u"23"sv,     u"0"sv,      u"-4"sv,     u"."sv,    u"."sv,
    u","sv,          u","sv,      u" "sv,      u"\t"sv,     u"\n"sv,   u"\x01"sv,
    u"\""sv,         u"\"\""sv,   u"'A'"sv,    u"\0"sv,     u"x y"sv,  u"\u0301"sv,
    u"\U0001F600"sv, u"\xD800"sv, u"\xDC00"sv, u"\u00e9"sv, u"\x7f"sv, u"9999999999"sv};

std::u16string Lista(FuzzedDataProvider& fdp) {
  std::u16string lista;
  for (std::size_t n = fdp.ConsumeIntegralInRange<std::size_t>(0, 24); n > 0; --n) {
    lista += kFichas[fdp.ConsumeIntegralInRange<std::size_t>(0, std::size(kFichas) - 1)];
  }
  return lista;
}

std::u16string Texto(FuzzedDataProvider& fdp) {
  const std::string bytes = fdp.ConsumeRandomLengthString(64);
  std::u16string texto;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    texto += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                   static_cast<unsigned char>(bytes[i + 1]) << 8);
  }
  return texto;
}

TConsultaGeralPar Sortear(FuzzedDataProvider& fdp) {
  TConsultaGeralPar par;
  VisitarCampos(par, [&fdp](std::u16string_view nome, auto& campo) {
    using Tipo = std::decay_t<decltype(campo)>;
    if constexpr (std::is_same_v<Tipo, bool>) {
      campo = fdp.ConsumeBool();
    } else if constexpr (std::is_same_v<Tipo, std::int32_t>) {
      campo = fdp.ConsumeIntegral<std::int32_t>();
    } else if (nome == u"EmpresaRevenda" || nome == u"Departamento" || nome == u"Times") {
      campo = Lista(fdp);
    } else if (nome == u"BancoDados") {
      campo = fdp.ConsumeBool() ? u"DB2" : Texto(fdp);
    } else {
      campo = Texto(fdp);
    }
  });
  return par;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
  using namespace qvconsulta::fuzz;
  const Modulo& m = Carregado();
  FuzzedDataProvider fdp(dados, tamanho);
  const TConsultaGeralPar par = Sortear(fdp);
  const bool constante = fdp.ConsumeBool();
  const int anterior = fdp.ConsumeIntegralInRange(0, 2);  // null, counted, constant

  const std::u16string json = ParaJson(par);
  QVC_VERIFICAR(TConsultaGeralPar::FromJson(json) == par);
  const std::u16string esperado = qvconsulta::ComporConsulta(par);
  QVC_VERIFICAR(qvconsulta::ConsultaExecutivaGeral(json) == esperado);

  const long vivos = m.mm.BlocosVivos();
  {
    const Parametros parametros(m, json, constante);
    const hospedeiro::TextoProprio antigo_constante(u"old constant result");
    char16_t* resultado = anterior == 0   ? nullptr
                          : anterior == 1 ? hospedeiro::NovoTexto(m.mm, u"old result")
                                          : antigo_constante.Caracteres();
    Compor(m, &resultado, parametros.Texto());
    QVC_VERIFICAR(hospedeiro::Vista(resultado) == esperado);
    QVC_VERIFICAR(parametros.Intacto());
    QVC_VERIFICAR(hospedeiro::Contagem(antigo_constante.Caracteres()) == -1);

    // Again into the same variable: the same text, and the first one freed.
    const long com_um = m.mm.BlocosVivos();
    Compor(m, &resultado, parametros.Texto());
    QVC_VERIFICAR(hospedeiro::Vista(resultado) == esperado);
    QVC_VERIFICAR(m.mm.BlocosVivos() == com_um);
    QVC_VERIFICAR(parametros.Intacto());
    hospedeiro::Soltar(m.mm, resultado);
  }
  QVC_VERIFICAR(m.mm.BlocosVivos() == vivos);
  return 0;
}
