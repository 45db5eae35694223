// Hostile parameter texts through the export, passed as a constant and as a
// counted block: each call gives the text the core gives, the parameter text
// keeps its count, and once the host has released the result no block of
// borlndmm is left.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Hospedeiro.h"
#include "qvconsulta/uConsulta.h"

namespace {

using namespace hospedeiro;

// Every Integer and Boolean member, so that the string members after them map.
const std::u16string kInicio =
    u"{\"ConsiderarRevenda\":0,\"EmpresaPadrao\":1,\"RevendaPadrao\":2,\"VendasInternas\":1,"
    u"\"Separa_Val_Industrializacao\":1,\"nf_honda\":1,\"Nao_Subtrair_Franquia\":0,"
    u"\"SomarPCC_Servicos\":0,\"VendaDireta\":1,\"OutrosServicos\":1,"
    u"\"OutrosServicosDevolucao\":1";

std::vector<std::u16string> Hostis() {
  std::vector<std::u16string> textos;
  const std::size_t n = 100000;
  textos.push_back(std::u16string(n, u'['));
  textos.push_back(kInicio + u",\"Outro\":" + std::u16string(n, u'[') + std::u16string(n, u']') +
                   u",\"Periodo\":\"'a' and 'b'\"}");
  // A parameter text of a megabyte, mostly in a member no field reads, and a
  // key list that every branch reads (so, shorter than the core's tests use).
  std::u16string chaves;
  for (std::size_t i = 0; i < 1000; ++i) chaves += u"1.2, ";
  textos.push_back(kInicio + u",\"Outro\":\"" + std::u16string(std::size_t{512} * 1024, u',') +
                   u"\",\"EmpresaRevenda\":\"" + chaves + u"\"}");
  textos.push_back(u"\uFEFF");
  textos.push_back(u"\uFEFF" + kInicio + u"}");
  textos.push_back(kInicio +
                   u",\"Periodo\":\"\xD800\",\"Periodo2\":\"\xDC00\",\"Times\":\"\xDBFF.1\"}");
  textos.push_back(kInicio + u",\"Periodo\":\"\\udc00\"}");
  textos.push_back(kInicio + u",\"Periodo\":\"\\ud800\"}");
  std::u16string controles = kInicio + u",\"Periodo\":\"";
  for (int c = 0; c < 0x20; ++c) {
    static constexpr char16_t kHex[] = u"0123456789abcdef";
    controles += u"\\u00";
    controles += kHex[c >> 4];
    controles += kHex[c & 0xF];
  }
  textos.push_back(controles + u"\",\"EmpresaRevenda\":\"1\\u0000.2\"}");
  textos.push_back(
      u"{\"ConsiderarRevenda\":18446744073709551615,\"EmpresaPadrao\":2147483648,"
      u"\"RevendaPadrao\":-9223372036854775808,\"VendasInternas\":-0,"
      u"\"Separa_Val_Industrializacao\":1e308}");
  textos.push_back(kInicio + u",\"periodo\":\"x\",\"P\\u0065riodo\":\"y\"}");
  return textos;
}

TEST(EntradasHostisNoModulo, GiveTheCoresTextAndLeaveNothingBehind) {
  const Biblioteca borlndmm(QVCONSULTA_BORLNDMM);
  ASSERT_TRUE(borlndmm.Carregada()) << borlndmm.Erro();
  const Borlndmm mm(borlndmm);
  ASSERT_TRUE(mm.Completo());
  const Biblioteca modulo(QVCONSULTA_MODULO);
  ASSERT_TRUE(modulo.Carregada()) << modulo.Erro();
  const auto exportada = reinterpret_cast<Exportada>(modulo.Procurar("DLLConsultaExecutivaGeral"));
  ASSERT_NE(exportada, nullptr);
  const long vivos = mm.BlocosVivos();

  for (const std::u16string& texto : Hostis()) {
    SCOPED_TRACE("text: " + U8(texto.substr(0, 100)) + "... (" + std::to_string(texto.size()) +
                 " code units)");
    const std::u16string esperado = qvconsulta::ConsultaExecutivaGeral(texto);
    const TextoProprio constante(texto);
    char16_t* contado = NovoTexto(mm, texto);
    for (const char16_t* parametros : {static_cast<const char16_t*>(constante.Caracteres()),
                                       static_cast<const char16_t*>(contado)}) {
      char16_t* r = nullptr;
      const Falha f = Chamar(exportada, &r, parametros);
      ASSERT_FALSE(f.houve) << f.mensagem;
      EXPECT_TRUE(Vista(r) == esperado);
      Soltar(mm, r);
    }
    EXPECT_EQ(Contagem(constante.Caracteres()), -1);
    EXPECT_EQ(Contagem(contado), 1);
    Soltar(mm, contado);
    EXPECT_EQ(mm.BlocosVivos(), vivos);
  }
}

}  // namespace
