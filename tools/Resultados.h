// The rows of a result in the formats of qvconsulta run, written as they
// come: CSV, TSV, Markdown and JSON one row at a time, the aligned table a
// block at a time.
#ifndef QVCONSULTA_TOOLS_RESULTADOS_H_
#define QVCONSULTA_TOOLS_RESULTADOS_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Odbc.h"
#include "qvconsulta/interno/Codificacao.h"

namespace qvconsulta::ferramenta {

enum class Formato { Automatico, Tabela, Csv, Tsv, Markdown, Json };

// The formats by the names --format takes, in the order the help lists them:
// the parser, the help and the messages read this table.
struct NomeFormato {
  std::string_view nome;
  Formato formato;
};
inline constexpr NomeFormato kFormatos[] = {
    {"table", Formato::Tabela},      {"csv", Formato::Csv},   {"tsv", Formato::Tsv},
    {"markdown", Formato::Markdown}, {"json", Formato::Json},
};

// The format named `nome`; nothing for another word.
std::optional<Formato> LerFormato(std::string_view nome);

// The names of kFormatos as a sentence lists them: "table, csv, ... or json".
std::string ListaFormatos();

// The table aligns its columns over this many rows at a time: it holds no
// more, and a later block with a wider value widens that column from there on.
inline constexpr std::size_t kBlocoTabela = 1000;

// One result being written to `saida`:
//  - table: columns aligned by blocks of kBlocoTabela rows, numbers to the
//    right, control characters written \u00XX, and after the last row a
//    footer "(N rows)" as psql writes one;
//  - csv: RFC 4180, lines ending in CR LF, null as nothing;
//  - tsv: fields separated by tabs, the tab, line feed, carriage return and
//    backslash written \t, \n, \r and \\, null as nothing;
//  - markdown: a GitHub table, numbers aligned right, '|', '\' and the
//    characters Markdown would read as marks escaped with '\', control
//    characters written \u00XX;
//  - json: one object a row, a number column's values as numbers where JSON
//    reads them so, null as null.
class SaidaLinhas {
 public:
  SaidaLinhas(detalhe::EscritorUtf8& saida, Formato formato) : saida_(saida), formato_(formato) {}

  // The result's columns: the header goes out (the table's waits for its
  // first block).
  void Comecar(const std::vector<odbc::Coluna>& colunas);
  void Escrever(const std::vector<odbc::Valor>& valores);
  // After the last row: the table's last block, or its header alone, and
  // with `rodape` its footer.
  void Concluir(bool rodape);

  // Rows handed to the writer.
  std::size_t Escritas() const { return escritas_; }
  Formato Forma() const { return formato_; }
  detalhe::EscritorUtf8& Saida() { return saida_; }

 private:
  void LinhaTabela(const std::vector<std::string>& textos, bool tracos);
  void EscreverBloco();

  detalhe::EscritorUtf8& saida_;
  Formato formato_;
  std::vector<odbc::Coluna> colunas_;
  std::size_t escritas_ = 0;
  // The table's: its rows not yet written, their texts made safe for the
  // terminal, and the columns' widths once its header is out.
  std::vector<std::vector<std::string>> bloco_;
  std::vector<std::size_t> larguras_;
  bool cabecalho_ = false;
};

// A database's text for the terminal: its control characters written
// \u00XX, as --explain writes them, so that a value sends the terminal no
// escape sequence, bell, backspace or carriage return.
std::string SemControles(std::string_view s);

}  // namespace qvconsulta::ferramenta

#endif  // QVCONSULTA_TOOLS_RESULTADOS_H_
