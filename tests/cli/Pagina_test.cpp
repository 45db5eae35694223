// The page of --explain --html read as text: what it must hold whatever a
// browser makes of it (tests/pagina tries it in one).
#include "Pagina.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Anotacao.h"
#include "qvconsulta/Diagnostico.h"
#include "qvconsulta/Formatacao.h"
#include "qvconsulta/interno/Codificacao.h"
#include "qvconsulta/uConsulta.h"
#include "support/Golden.h"
#include "support/Texto.h"

namespace qvconsulta::ferramenta {
namespace {

using teste::U16;
using teste::U8;

std::string PaginaDe(std::u16string_view texto, std::string_view arquivo = "relatorio.json") {
  return U8(Pagina(texto, DiagnosticarParametros(texto), arquivo));
}

// The content of the element that `abertura` opens, up to `fecho`.
std::string Conteudo(const std::string& pagina, std::string_view abertura, std::string_view fecho) {
  const std::size_t inicio = pagina.find(abertura);
  if (inicio == std::string::npos) return "(no " + std::string(abertura) + ")";
  const std::size_t fim = pagina.find(fecho, inicio);
  return pagina.substr(inicio + abertura.size(), fim - inicio - abertura.size());
}

// Markup as a browser shows it: without its tags, its five entities read.
std::string Texto(std::string_view html) {
  std::string s;
  for (std::size_t i = 0; i < html.size(); ++i) {
    if (html[i] == '<') {
      i = html.find('>', i);
      continue;
    }
    if (html[i] != '&') {
      s += html[i];
      continue;
    }
    const std::size_t fim = html.find(';', i);
    const std::string_view entidade = html.substr(i, fim + 1 - i);
    s += entidade == "&amp;"    ? "&"
         : entidade == "&lt;"   ? "<"
         : entidade == "&gt;"   ? ">"
         : entidade == "&quot;" ? "\""
         : entidade == "&#39;"  ? "'"
                                : "(" + std::string(entidade) + ")";
    i = fim;
  }
  return s;
}

// The values of an attribute, in order.
std::vector<std::string> Valores(std::string_view html, std::string_view atributo) {
  std::vector<std::string> v;
  const std::string marca = " " + std::string(atributo) + "=\"";
  for (std::size_t p = 0; (p = html.find(marca, p)) != std::string_view::npos;) {
    p += marca.size();
    v.emplace_back(html.substr(p, html.find('"', p) - p));
  }
  return v;
}

std::size_t Contar(std::string_view s, std::string_view parte) {
  std::size_t n = 0;
  for (std::size_t p = 0; (p = s.find(parte, p)) != std::string_view::npos; p += parte.size()) ++n;
  return n;
}

// What every page must be: one document whose links all land, whose #sql
// reads as --pretty's output and marks every span of a field and every
// branch, with the one script and the one style sheet of its own.
void ConferirPagina(const std::string& pagina, std::u16string_view texto) {
  const DiagnosticoParametros d = DiagnosticarParametros(texto);
  const std::u16string sql = ComporConsulta(d.parametros);
  EXPECT_TRUE(pagina.starts_with("<!DOCTYPE html>\n"));
  EXPECT_EQ(Contar(pagina, "<script"), 1u);
  EXPECT_EQ(Contar(pagina, "<style"), 1u);
  EXPECT_NE(pagina.find("default-src 'none'"), std::string::npos);

  const std::string consulta = Conteudo(pagina, "<pre id=\"sql\">", "</pre>");
  EXPECT_EQ(Texto(consulta), U8(Visivel(FormatarConsulta(sql))) + "\n");
  std::map<std::string, std::size_t> campos;
  for (const Proveniencia& p : d.proveniencias) {
    if (!p.campo.empty()) ++campos[U8(p.campo)];
  }
  std::map<std::string, std::size_t> marcados;
  for (const std::string& c : Valores(consulta, "data-field")) ++marcados[c];
  EXPECT_EQ(marcados, campos);
  std::vector<std::string> ramos;
  for (const Ramo r : d.ramos) ramos.push_back(U8(NomeRamo(r)));
  EXPECT_EQ(Valores(consulta, "data-branch"), ramos);

  std::set<std::string> ids;
  for (const std::string& id : Valores(pagina, "id")) EXPECT_TRUE(ids.insert(id).second) << id;
  for (const std::string& href : Valores(pagina, "href")) {
    if (href.starts_with("#")) {
      EXPECT_TRUE(ids.count(href.substr(1)) == 1) << href;
    }
  }
}

TEST(Pagina, ShowsEveryGoldenText) {
  for (const teste::CasoGolden& caso : teste::CasosGolden(QVCONSULTA_GOLDEN_DIR)) {
    SCOPED_TRACE(caso.nome);
    const std::u16string texto = U16(caso.json);
    const std::string pagina = PaginaDe(texto);
    ConferirPagina(pagina, texto);
    // The text, as the file reads.
    EXPECT_EQ(Texto(Conteudo(pagina, "<pre id=\"texto\">", "</pre>")), caso.json);
  }
}

TEST(Pagina, WritesNothingOfTheTextAsMarkup) {
  const std::u16string texto =
      u"{\"ConsiderarRevenda\": 0, \"EmpresaPadrao\": 1, \"RevendaPadrao\": 1, \"VendasInternas\": "
      u"false, \"Separa_Val_Industrializacao\": false, \"nf_honda\": false, "
      u"\"Nao_Subtrair_Franquia\": false, \"SomarPCC_Servicos\": false, \"VendaDireta\": false, "
      u"\"OutrosServicos\": false, \"OutrosServicosDevolucao\": false,\n"
      u"\"Transacoes\": \"21' --></pre></span><script>alert(1)</script>\",\n"
      u"\"DeducoesVeiculos\": \"sum(\\\"<img src=x onerror=alert(2)>\\\")\",\n"
      u"\"Periodo\": \"'a' & \\u001b[2J and 'b'\",\n"
      u"\"periodo</script><svg onload=alert(3)>\": \"x\",\n"
      u"\"\\\"><iframe src='https://example.com/'>\": 1}";
  const std::string pagina = PaginaDe(texto, "<b>x</b>.json");
  ConferirPagina(pagina, texto);
  for (const char* marca : {"<script>alert", "</span><script", "<img", "<svg", "<iframe", "<b>",
                            "\x1b", "' --></pre>"}) {
    EXPECT_EQ(pagina.find(marca), std::string::npos) << marca;
  }
  EXPECT_NE(pagina.find("&lt;img src=x onerror=alert(2)&gt;"), std::string::npos);
  EXPECT_NE(pagina.find("&lt;b&gt;x&lt;/b&gt;.json"), std::string::npos);
  // The escape sequence shows as text, in the query where each branch's period stands.
  EXPECT_EQ(Contar(Conteudo(pagina, "<pre id=\"sql\">", "</pre>"), "\\u001b[2J"),
            DiagnosticarParametros(texto).ramos.size());
}

}  // namespace
}  // namespace qvconsulta::ferramenta
