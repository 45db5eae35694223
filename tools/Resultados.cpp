// The rows of a result in the formats of qvconsulta run.
#include "Resultados.h"

#include <algorithm>

#include "Valores.h"

namespace qvconsulta::ferramenta {

namespace tx = detalhe;

namespace {

// Columns of UTF-8 text as a terminal shows them: one a code point.
std::size_t Largura(std::string_view s) {
  // A byte of the form 10xxxxxx continues a code point, so counting the other bytes counts code
  // points: "é" is 0xC3 0xA9 and counts as 1.
  return static_cast<std::size_t>(
      std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// A field goes out bare unless it holds a comma, a quote or a line end. Otherwise it is wrapped in
// quotes and its own quotes are doubled: a"b becomes "a""b".
std::string CampoCsv(std::string_view s) {
  if (s.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(s);
  std::string out = "\"";
  for (const char c : s) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + '"';
}

// The backslash is escaped along with the separators so that the text can be read back one way
// only: a line feed gives \n, while a backslash followed by the letter n gives \\n.
std::string CampoTsv(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (const char c : s) {
    switch (c) {
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\\': out += "\\\\"; break;
      default: out += c;
    }
  }
  return out;
}

// A cell's text that a Markdown table shows as it is: no emphasis, code,
// link, tag or cell border in it (a '_' marks nothing inside a word, where
// column names have theirs), and no control character.
std::string CampoMarkdown(std::string_view s) {
  std::string out;
  for (const char c : SemControles(s)) {
    if (std::string_view("\\|`*[]<>~").find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

// Text that is not valid UTF-8 becomes a single U+FFFD as a whole, not one for each bad byte, so
// the JSON stays readable. The offset DeUtf8 reports is not used.
std::string TextoJson(std::string_view utf8) {
  std::size_t posicao = 0;
  const std::optional<std::u16string> s = tx::DeUtf8(utf8, posicao);
  return tx::JsonTextoUtf8(s ? *s : std::u16string(u"\uFFFD"));
}

// A number as JSON writes one: the database's text when JSON reads it so.
bool NumeroJson(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && s[i] == '-') ++i;
  if (i == s.size() || !(s[i] >= '0' && s[i] <= '9')) return false;
  // JSON allows no leading zeros: "007" is refused here, while "0" and "0.7" pass.
  if (s[i] == '0' && i + 1 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '9') return false;
  // The sum with "0" serves as a syntax check: it is empty when the text is no decimal or its
  // exponent is beyond what LerDecimal takes. LerDecimal also accepts "5." and "5.e3", which JSON
  // does not, hence the tests on the point.
  return !SomarDecimais(s, "0").empty() && s.back() != '.' &&
         s.find(".e") == std::string_view::npos && s.find(".E") == std::string_view::npos;
}

// A value in a row's text: '-' for null, else its length, ':' and itself.
void Anexar(std::string& s, const std::string* texto) {
  // The length in front keeps neighbouring values apart without escaping: "a", "bc" gives 1:a2:bc
  // and "ab", "c" gives 2:ab1:c. An empty text is "0:", so it differs from null.
  if (texto == nullptr) {
    s += '-';
  } else {
    s += std::to_string(texto->size()) + ':' + *texto;
  }
}

// Undoes a run of Anexar calls: "-3:a:b" gives null and then "a:b". It reads Entrada::valores
// only; the keys of indice_ carry an extra letter after each value and would not parse.
std::vector<odbc::Valor> Valores(std::string_view s) {
  std::vector<odbc::Valor> valores;
  while (!s.empty()) {
    if (s.front() == '-') {
      valores.push_back({true, {}});
      s.remove_prefix(1);
      continue;
    }
    // Only digits come before the first ':', so it ends the length even when the value holds
    // colons of its own.
    const std::size_t dois_pontos = s.find(':');
    const std::size_t n = std::stoul(std::string(s.substr(0, dois_pontos)));
    valores.push_back({false, std::string(s.substr(dois_pontos + 1, n))});
    s.remove_prefix(dois_pontos + 1 + n);
  }
  return valores;
}

}  // namespace

void Repeticoes::Comecar(Ramo ramo) {
  ramo_ = ramo;
  // Desfazer returns to this size, so it has to be taken before the branch's first row. The types
  // are cleared because ColunasDoRamo appends to them.
  antes_ = entradas_.size();
  tipos_.clear();
}

void Repeticoes::ColunasDoRamo(const std::vector<odbc::Coluna>& colunas) {
  if (colunas_.empty()) colunas_ = colunas;
  for (const odbc::Coluna& c : colunas) tipos_.push_back(c.tipo);
}

// Builds two texts of the row: `valores` keeps the values as they came, for Repetidas to show, and
// `chave` has the numbers in canonical form, for comparing.
void Repeticoes::Linha(const std::vector<odbc::Valor>& linha) {
  std::string chave, valores;
  for (std::size_t i = 0; i < linha.size(); ++i) {
    const odbc::Valor& v = linha[i];
    Anexar(valores, v.nulo ? nullptr : &v.texto);
    std::string canonico;
    // In number columns 1.50 and 1.5 both give the key 3:1.5n and so meet. A value DecimalCanonico
    // cannot read gives an empty string and is compared by its text.
    if (!v.nulo && i < tipos_.size() && tipos_[i] == odbc::TipoColuna::Numero) {
      canonico = DecimalCanonico(v.texto);
    }
    Anexar(chave, v.nulo ? nullptr : canonico.empty() ? &v.texto : &canonico);
    // The letter keeps the number 1.5 apart from the text "1.5". Null takes 't' in a column of
    // either kind, so it matches null whatever the types.
    chave += canonico.empty() ? 't' : 'n';
  }
  // A new key gets the position its entry is about to take, so the push_back must follow at once.
  // A known key leaves the map and the first values untouched.
  const auto [onde, nova] = indice_.try_emplace(std::move(chave), entradas_.size());
  if (nova) entradas_.push_back({std::move(valores), {}});
  // A row repeated inside one branch adds that branch again, so equal branches stand side by side;
  // Repetidas and Desfazer rely on this.
  entradas_[onde->second].ramos.push_back(ramo_);
}

void Repeticoes::Desfazer() {
  // Each branch runs once, so its rows are the last of each entry's.
  for (std::size_t k = 0; k < antes_; ++k) {
    std::vector<Ramo>& r = entradas_[k].ramos;
    while (!r.empty() && r.back() == ramo_) r.pop_back();
  }
  // Entries from antes_ on were created by this branch, so they go whole.
  entradas_.resize(antes_);
  // Their keys must go too, or a later equal row would be sent to a position past the end of
  // entradas_.
  std::erase_if(indice_, [this](const auto& e) { return e.second >= antes_; });
}

std::vector<std::pair<std::string, std::vector<odbc::Valor>>> Repeticoes::Repetidas() const {
  std::vector<std::pair<std::string, std::vector<odbc::Valor>>> repetidas;
  for (const Entrada& e : entradas_) {
    if (e.ramos.size() < 2) continue;
    std::string ramos;
    // Each pass takes one run of equal branches and writes it once with its length: for branches
    // A, A, B the text is "A (2), B".
    for (std::size_t k = 0; k < e.ramos.size();) {
      const std::size_t vezes =
          static_cast<std::size_t>(std::find_if(e.ramos.begin() + std::ptrdiff_t(k), e.ramos.end(),
                                                [&](Ramo r) { return r != e.ramos[k]; }) -
                                   (e.ramos.begin() + std::ptrdiff_t(k)));
      ramos += (ramos.empty() ? "" : ", ") + tx::ParaUtf8(NomeRamo(e.ramos[k])) +
               (vezes > 1 ? " (" + std::to_string(vezes) + ")" : "");
      k += vezes;
    }
    repetidas.emplace_back(std::move(ramos), Valores(e.valores));
  }
  return repetidas;
}

std::size_t Repeticoes::Unidas() const {
  std::size_t n = 0;
  // An entry is created together with its first branch, so the subtraction does not wrap. A row
  // given three times adds 2.
  for (const Entrada& e : entradas_) n += e.ramos.size() - 1;
  return n;
}

// The match is exact, case included. Automatico has no name in kFormatos, so no word yields it.
std::optional<Formato> LerFormato(std::string_view nome) {
  for (const NomeFormato& f : kFormatos) {
    if (f.nome == nome) return f.formato;
  }
  return std::nullopt;
}

std::string ListaFormatos() {
  std::string s;
  constexpr std::size_t n = std::size(kFormatos);
  for (std::size_t i = 0; i < n; ++i) {
    s += (i == 0 ? "" : i + 1 == n ? " or " : ", ") + std::string(kFormatos[i].nome);
  }
  return s;
}

std::string SemControles(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  // UTF-8 has no control byte inside a longer sequence.
  for (const char c : s) {
    if (!tx::EhControle(static_cast<unsigned char>(c))) {
      out += c;
      continue;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\u00";
    out += kHex[static_cast<unsigned char>(c) >> 4];
    out += kHex[static_cast<unsigned char>(c) & 0xF];
  }
  return out;
}

void SaidaLinhas::LinhaTabela(const std::vector<std::string>& textos, bool tracos) {
  std::string linha;
  for (std::size_t i = 0; i < colunas_.size(); ++i) {
    if (i > 0) linha += "  ";
    // With `tracos` the texts are not read, which lets EscreverBloco pass an empty list for the
    // rule under the header.
    const std::string& t = tracos ? std::string(larguras_[i], '-') : textos[i];
    const std::size_t l = Largura(t);
    // The comparison guards the unsigned subtraction, which would wrap to a huge padding if a text
    // were wider than its column.
    const std::string folga(larguras_[i] > l ? larguras_[i] - l : 0, ' ');
    const bool direita = !tracos && colunas_[i].tipo == odbc::TipoColuna::Numero;
    linha += direita ? folga + t : t + folga;
  }
  while (!linha.empty() && linha.back() == ' ') linha.pop_back();
  saida_.EscreverUtf8(linha + '\n');
}

void SaidaLinhas::EscreverBloco() {
  std::vector<std::string> nomes;
  for (const odbc::Coluna& c : colunas_) nomes.push_back(SemControles(c.nome));
  // The widths start from the names once only; doing it again for a later block would append a
  // second set.
  if (!cabecalho_) {
    for (const std::string& n : nomes) larguras_.push_back(Largura(n));
  }
  // Widths only grow, and they are settled over the whole block before its first line is written.
  for (const auto& l : bloco_) {
    for (std::size_t i = 0; i < l.size(); ++i) larguras_[i] = std::max(larguras_[i], Largura(l[i]));
  }
  if (!cabecalho_) {
    // Number columns are right-aligned, their names with them.
    LinhaTabela(nomes, false);
    LinhaTabela({}, true);
    cabecalho_ = true;
  }
  for (const auto& l : bloco_) LinhaTabela(l, false);
  escritas_ += bloco_.size();
  bloco_.clear();
}

void SaidaLinhas::Comecar(const std::vector<odbc::Coluna>& colunas) {
  // Kept because later rows find their column's name and type by position; Comecar therefore has
  // to come before Escrever.
  colunas_ = colunas;
  std::string linha;
  switch (formato_) {
    case Formato::Csv:
      for (std::size_t i = 0; i < colunas.size(); ++i) {
        linha += (i > 0 ? "," : "") + CampoCsv(colunas[i].nome);
      }
      linha += "\r\n";
      break;
    case Formato::Tsv:
      for (std::size_t i = 0; i < colunas.size(); ++i) {
        linha += (i > 0 ? "\t" : "") + CampoTsv(colunas[i].nome);
      }
      linha += '\n';
      break;
    case Formato::Markdown:
      linha = "|";
      for (const odbc::Coluna& c : colunas) linha += ' ' + CampoMarkdown(c.nome) + " |";
      linha += "\n|";
      for (const odbc::Coluna& c : colunas) {
        linha += c.tipo == odbc::TipoColuna::Numero ? " ---: |" : " --- |";
      }
      linha += '\n';
      break;
    case Formato::Automatico:
    case Formato::Tabela:
    case Formato::Json: return;
  }
  saida_.EscreverUtf8(linha);
}

void SaidaLinhas::Escrever(const std::vector<odbc::Valor>& valores) {
  std::string linha;
  switch (formato_) {
    case Formato::Automatico:
    case Formato::Tabela: {
      std::vector<std::string> textos;
      for (const odbc::Valor& v : valores) textos.push_back(SemControles(v.texto));
      bloco_.push_back(std::move(textos));
      // EscreverBloco adds the block to escritas_, so this path returns before the increment
      // below.
      if (bloco_.size() == kBlocoTabela) EscreverBloco();
      return;
    }
    case Formato::Json:
      linha = '{';
      for (std::size_t i = 0; i < valores.size(); ++i) {
        linha += (i > 0 ? ", " : "") + TextoJson(colunas_[i].nome) + ": ";
        if (valores[i].nulo) {
          linha += "null";
        } else if (colunas_[i].tipo == odbc::TipoColuna::Numero && NumeroJson(valores[i].texto)) {
          linha += valores[i].texto;
        } else {
          linha += TextoJson(valores[i].texto);
        }
      }
      linha += "}\n";
      break;
    case Formato::Csv:
      for (std::size_t i = 0; i < valores.size(); ++i) {
        linha += (i > 0 ? "," : "") + CampoCsv(valores[i].texto);
      }
      linha += "\r\n";
      break;
    case Formato::Tsv:
      for (std::size_t i = 0; i < valores.size(); ++i) {
        linha += (i > 0 ? "\t" : "") + CampoTsv(valores[i].texto);
      }
      linha += '\n';
      break;
    case Formato::Markdown:
      linha = "|";
      for (const odbc::Valor& v : valores) linha += ' ' + CampoMarkdown(v.texto) + " |";
      linha += '\n';
      break;
  }
  saida_.EscreverUtf8(linha);
  ++escritas_;
}

void SaidaLinhas::Fechar(bool rodape) {
  if (formato_ != Formato::Tabela) return;
  // A result with no rows still prints its header. When the rows end exactly on a full block
  // nothing is pending, and no second header appears.
  if (!bloco_.empty() || !cabecalho_) EscreverBloco();
  if (rodape) {
    saida_.EscreverUtf8(escritas_ == 1 ? std::string("(1 row)\n")
                                       : "(" + std::to_string(escritas_) + " rows)\n");
  }
}

}  // namespace qvconsulta::ferramenta
