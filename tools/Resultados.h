// The rows of a result in the formats of qvconsulta run, written as they
// come: CSV, TSV, Markdown and JSON one row at a time, the aligned table a
// block at a time.
#ifndef QVCONSULTA_TOOLS_RESULTADOS_H_
#define QVCONSULTA_TOOLS_RESULTADOS_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Odbc.h"
#include "qvconsulta/interno/Codificacao.h"
#include "qvconsulta/uConsulta.h"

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
  void Fechar(bool rodape);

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

// The rows plain UNION merges, for --by-branch --merged: every branch's rows
// by their values as UNION compares them (a number by its value whatever its
// scale, null equal to null), each with the branches that give it, in the
// order they first come. Each distinct row is kept once, as one text: a few
// hundred bytes a row.
class Repeticoes {
 public:
  // Branch `ramo`'s rows come next: its columns, then its rows.
  void Comecar(Ramo ramo);
  void ColunasDoRamo(const std::vector<odbc::Coluna>& colunas);
  void Linha(const std::vector<odbc::Valor>& linha);
  // The branch begun last is refused after all: its rows go.
  void Desfazer();

  // The first branch's columns, and each row that comes more than once: the
  // branches that give it ("MontarRamoServicos, MontarRamoRevisaoHonda",
  // "MontarRamoServicos (2)"), then its values as the first branch gave them.
  const std::vector<odbc::Coluna>& Colunas() const { return colunas_; }
  std::vector<std::pair<std::string, std::vector<odbc::Valor>>> Repetidas() const;
  // How many rows UNION takes out: of each row, every time but the first.
  std::size_t Unidas() const;

 private:
  struct Entrada {
    std::string valores;  // each '-' for null, or its length, ':' and itself
    std::vector<Ramo> ramos;
  };
  std::vector<odbc::Coluna> colunas_;    // the first branch's
  std::vector<odbc::TipoColuna> tipos_;  // the current branch's
  Ramo ramo_ = Ramo::Pecas;
  std::size_t antes_ = 0;  // entries before the current branch's rows
  std::unordered_map<std::string, std::size_t> indice_;
  std::vector<Entrada> entradas_;
};

// A database's text for the terminal: its control characters written
// \u00XX, as --explain writes them, so that a value sends the terminal no
// escape sequence, bell, backspace or carriage return.
std::string SemControles(std::string_view s);

}  // namespace qvconsulta::ferramenta

#endif  // QVCONSULTA_TOOLS_RESULTADOS_H_
