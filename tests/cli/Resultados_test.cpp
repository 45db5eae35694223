// The formats of qvconsulta run, on rows given by hand: what each writes for
// the values that need escaping, and the table's footer.
#include "Resultados.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qvconsulta::ferramenta {
namespace {

using odbc::TipoColuna;

// Two columns, a text and a number, and the rows given; `rodape` as
// Fechar takes it.
std::string Escrever(Formato formato, const std::vector<std::vector<odbc::Valor>>& linhas,
                     bool rodape = true) {
  std::string out;
  detalhe::EscritorUtf8 saida([&out](std::string_view b) { out += b; });
  SaidaLinhas s(saida, formato);
  s.Comecar({{"NOME", TipoColuna::Texto}, {"VALOR", TipoColuna::Numero}});
  for (const auto& l : linhas) s.Escrever(l);
  s.Fechar(rodape);
  saida.Finalizar();
  return out;
}

TEST(SaidaLinhas, EscapesWhatEachFormatWouldReadAsItsOwn) {
  const std::vector<std::vector<odbc::Valor>> linhas = {
      {{false, "a|b\\c*d"}, {false, "-12.50"}},
      {{false, "tab\there\nline"}, {true, ""}},
      {{false, "x,\"y\""}, {false, "1e3"}},
  };
  struct Caso {
    Formato formato;
    const char* esperado;
  };
  const Caso casos[] = {
      {Formato::Csv,
       "NOME,VALOR\r\na|b\\c*d,-12.50\r\n\"tab\there\nline\",\r\n\"x,\"\"y\"\"\",1e3\r\n"},
      {Formato::Tsv, "NOME\tVALOR\na|b\\\\c*d\t-12.50\ntab\\there\\nline\t\nx,\"y\"\t1e3\n"},
      {Formato::Markdown,
       "| NOME | VALOR |\n| --- | ---: |\n| a\\|b\\\\c\\*d | -12.50 |\n"
       "| tab\\\\u0009here\\\\u000aline |  |\n| x,\"y\" | 1e3 |\n"},
      // A number JSON does not write as such stays a string.
      {Formato::Json,
       "{\"NOME\": \"a|b\\\\c*d\", \"VALOR\": -12.50}\n"
       "{\"NOME\": \"tab\\there\\nline\", \"VALOR\": null}\n"
       "{\"NOME\": \"x,\\\"y\\\"\", \"VALOR\": 1e3}\n"},
      {Formato::Tabela,
       "NOME                      VALOR\n"
       "-----------------------  ------\n"
       "a|b\\c*d                  -12.50\n"
       "tab\\u0009here\\u000aline\n"
       "x,\"y\"                       1e3\n"
       "(3 rows)\n"},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(Escrever(c.formato, linhas), c.esperado) << static_cast<int>(c.formato);
  }
}

// psql's footer: "(1 row)", "(0 rows)"; none when the output stopped early.
TEST(SaidaLinhas, TheTableCountsItsRowsAsPsqlDoes) {
  EXPECT_EQ(Escrever(Formato::Tabela, {}), "NOME  VALOR\n----  -----\n(0 rows)\n");
  EXPECT_EQ(Escrever(Formato::Tabela, {{{false, "a"}, {false, "1"}}}),
            "NOME  VALOR\n----  -----\na         1\n(1 row)\n");
  EXPECT_EQ(Escrever(Formato::Tabela, {{{false, "a"}, {false, "1"}}}, false),
            "NOME  VALOR\n----  -----\na         1\n");
  // Only the table has one: the other formats are data.
  EXPECT_EQ(Escrever(Formato::Csv, {}), "NOME,VALOR\r\n");
}

TEST(LerFormato, TakesTheNamesTheHelpLists) {
  EXPECT_EQ(ListaFormatos(), "table, csv, tsv, markdown or json");
  for (const NomeFormato& f : kFormatos) EXPECT_EQ(LerFormato(f.nome), f.formato);
  for (const char* outro : {"", "Table", "xml", "aligned"})
    EXPECT_EQ(LerFormato(outro), std::nullopt);
}

// What --merged lists: rows equal as UNION compares them (numbers by value
// whatever the scale a branch gives them in, null equal to null, texts
// exactly), with the branches that give each; a branch refused after some of
// its rows came leaves nothing behind.
TEST(Repeticoes, ListsTheRowsUnionMergesWithTheirBranches) {
  const std::vector<odbc::Coluna> colunas = {{"ORIGEM", TipoColuna::Texto},
                                             {"VALOR", TipoColuna::Numero}};
  Repeticoes r;
  auto ramo = [&](Ramo ramo, const std::vector<std::vector<odbc::Valor>>& linhas) {
    r.Comecar(ramo);
    r.ColunasDoRamo(colunas);
    for (const auto& l : linhas) r.Linha(l);
  };
  ramo(Ramo::Pecas, {{{false, "P"}, {false, "184.00"}}, {{false, "P"}, {true, ""}}});
  ramo(Ramo::Servicos, {{{false, "P"}, {false, "184"}},
                        {{false, "S"}, {true, ""}},
                        {{false, "S"}, {true, ""}},
                        {{false, "p"}, {false, "184"}}});
  // Refused after its rows came: as if it never ran.
  ramo(Ramo::RevisaoHonda, {{{false, "P"}, {false, "1.84e2"}}, {{false, "X"}, {false, "1"}}});
  r.Desfazer();
  ramo(Ramo::DevolucaoOutrosServicos, {{{false, "P"}, {true, ""}}, {{false, "S"}, {false, ""}}});

  EXPECT_EQ(r.Colunas().size(), 2u);
  const auto repetidas = r.Repetidas();
  ASSERT_EQ(repetidas.size(), 3u);
  EXPECT_EQ(repetidas[0].first, "MontarRamoPecas, MontarRamoServicos");
  EXPECT_EQ(repetidas[0].second[1].texto, "184.00");
  EXPECT_EQ(repetidas[1].first, "MontarRamoPecas, MontarRamoDevolucaoOutrosServicos");
  EXPECT_TRUE(repetidas[1].second[1].nulo);
  EXPECT_EQ(repetidas[2].first, "MontarRamoServicos (2)");
  EXPECT_EQ(repetidas[2].second[0].texto, "S");
  EXPECT_EQ(r.Unidas(), 3u);
}

}  // namespace
}  // namespace qvconsulta::ferramenta
