// The diagnosis of a parameter text, read from the same mapping the
// composition uses, so that what it says is what the composition did.
#include "qvconsulta/Diagnostico.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <initializer_list>
#include <type_traits>
#include <utility>

#include "Parametros.h"
#include "qvconsulta/ZebUtils.h"

namespace qvconsulta {
namespace {

using detalhe::ValorJson;

constexpr std::size_t kPrimeiroBooleano = 3;
constexpr std::size_t kPrimeiroTexto = 11;
constexpr std::size_t kMaisCitados = 3;  // offending keys a message lists by name
constexpr std::size_t kCitacaoMaxima = 60;

std::u16string Numero(std::uint64_t n) {
  char digitos[24];
  std::to_chars_result r = std::to_chars(digitos, digitos + sizeof digitos, n);
  return std::u16string(digitos, r.ptr);
}

std::u16string Inteiro(std::int32_t v) {
  return v < 0 ? u"-" + Numero(0u - static_cast<std::uint64_t>(static_cast<std::int64_t>(v)))
               : Numero(static_cast<std::uint64_t>(v));
}

bool EhAlta(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool EhBaixa(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// `s` as the inside of a JSON string: quote, backslash and control characters
// escaped, and unpaired surrogates too, so the text survives a trip to UTF-8.
// Runs of code units that stand as they are go in whole.
void AnexarEscapado(std::u16string& out, std::u16string_view s) {
  static constexpr char16_t kHex[] = u"0123456789abcdef";
  std::size_t inicio = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char16_t c = s[i];
    if (c >= 0x20 && c != u'"' && c != u'\\' && !EhAlta(c) && !EhBaixa(c)) continue;
    if (EhAlta(c) && i + 1 < s.size() && EhBaixa(s[i + 1])) {
      ++i;
      continue;
    }
    out.append(s.substr(inicio, i - inicio));
    inicio = i + 1;
    if (c == u'"' || c == u'\\') {
      out += u'\\';
      out += c;
    } else if (c == u'\n') {
      out += u"\\n";
    } else if (c == u'\t') {
      out += u"\\t";
    } else if (c == u'\r') {
      out += u"\\r";
    } else {
      out += u"\\u";
      for (int desloc = 12; desloc >= 0; desloc -= 4) out += kHex[(c >> desloc) & 0xF];
    }
  }
  out.append(s.substr(inicio));
}

void AnexarJsonTexto(std::u16string& out, std::u16string_view s) {
  out += u'"';
  AnexarEscapado(out, s);
  out += u'"';
}

std::u16string JsonTexto(std::u16string_view s) {
  std::u16string out;
  out.reserve(s.size() + 2);
  AnexarJsonTexto(out, s);
  return out;
}

// A value quoted for a message, cut short when long (never inside a pair).
std::u16string Citar(std::u16string_view s) {
  if (s.size() <= kCitacaoMaxima) return JsonTexto(s);
  std::size_t n = kCitacaoMaxima;
  if (EhBaixa(s[n]) && EhAlta(s[n - 1])) --n;
  std::u16string out = JsonTexto(s.substr(0, n));
  out.insert(out.size() - 1, u"...");
  return out;
}

// A piece of the text as it stands, cut short when long.
std::u16string Trecho(std::u16string_view s) {
  if (s.size() <= kCitacaoMaxima) return std::u16string(s);
  std::size_t n = kCitacaoMaxima;
  if (EhBaixa(s[n]) && EhAlta(s[n - 1])) --n;
  return std::u16string(s.substr(0, n)) + u"...";
}

std::u16string_view SemBrancosFinais(std::u16string_view s) {
  while (!s.empty() && s.back() <= u' ') s.remove_suffix(1);
  return s;
}

// Blanks and comments as the lenient reader skips them.
std::size_t PularBrancos(std::u16string_view t, std::size_t p) {
  for (;;) {
    while (p < t.size() && (t[p] == u' ' || t[p] == u'\t' || t[p] == u'\n' || t[p] == u'\r')) ++p;
    if (p + 1 < t.size() && t[p] == u'/' && (t[p + 1] == u'*' || t[p + 1] == u'/')) {
      const bool bloco = t[p + 1] == u'*';
      const std::size_t f = bloco ? t.find(u"*/", p + 2) : t.find(u'\n', p + 2);
      p = f == std::u16string_view::npos ? t.size() : f + (bloco ? 2 : 1);
      continue;
    }
    return p;
  }
}

PosicaoTexto Posicao(std::u16string_view t, std::size_t deslocamento) {
  PosicaoTexto pos;
  pos.deslocamento = deslocamento;
  for (std::size_t i = 0; i < deslocamento && i < t.size(); ++i) {
    if (t[i] == u'\n') {
      ++pos.linha;
      pos.coluna = 1;
    } else if (!(EhBaixa(t[i]) && i > 0 && EhAlta(t[i - 1]))) {
      ++pos.coluna;
    }
  }
  return pos;
}

TipoMembro Tipo(ValorJson::Tipo t) {
  switch (t) {
    case ValorJson::Tipo::Ausente:
      return TipoMembro::Ausente;
    case ValorJson::Tipo::Nulo:
      return TipoMembro::Nulo;
    case ValorJson::Tipo::Falso:
    case ValorJson::Tipo::Verdadeiro:
      return TipoMembro::Booleano;
    case ValorJson::Tipo::Inteiro:
    case ValorJson::Tipo::Natural:
    case ValorJson::Tipo::Real:
      return TipoMembro::Numero;
    case ValorJson::Tipo::Texto:
      return TipoMembro::Texto;
    case ValorJson::Tipo::Objeto:
      return TipoMembro::Objeto;
    case ValorJson::Tipo::Lista:
      return TipoMembro::Lista;
  }
  return TipoMembro::Ausente;
}

MotivoParada Motivo(detalhe::MotivoParada m) {
  switch (m) {
    case detalhe::MotivoParada::Nenhum:
      return MotivoParada::Nenhum;
    case detalhe::MotivoParada::MembroAusente:
      return MotivoParada::MembroAusente;
    case detalhe::MotivoParada::Nulo:
      return MotivoParada::Nulo;
    case detalhe::MotivoParada::Fracao:
      return MotivoParada::Fracao;
    case detalhe::MotivoParada::ObjetoOuLista:
      return MotivoParada::ObjetoOuLista;
    case detalhe::MotivoParada::TextoSemNumero:
      return MotivoParada::TextoSemNumero;
  }
  return MotivoParada::Nenhum;
}

char16_t Minuscula(char16_t c) { return c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c; }

bool IguaisSemCaixa(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](char16_t x, char16_t y) { return Minuscula(x) == Minuscula(y); });
}

// The code units of a name, letter case aside, as a set of 64 classes (the
// low six bits): a code unit of one name whose class the other name lacks
// takes an edit of its own.
std::uint64_t Classes(std::u16string_view s) {
  std::uint64_t classes = 0;
  for (char16_t c : s) classes |= std::uint64_t{1} << (Minuscula(c) & 63);
  return classes;
}

std::size_t ForaDe(std::u16string_view s, std::uint64_t classes) {
  std::size_t n = 0;
  for (char16_t c : s) n += (classes >> (Minuscula(c) & 63) & 1) == 0 ? 1 : 0;
  return n;
}

// Edits (insert, delete, replace) between two names, letter case aside, or
// `limite` when there are that many or more; `linha` is the working row.
// Two names are at least as many edits apart as their lengths differ, and so
// are any two of their prefixes: names of lengths too far apart, or with too
// many code units the other lacks, are not measured, and otherwise only the
// cells less than `limite` off the diagonal.
std::size_t Distancia(std::u16string_view a, std::u16string_view b, std::size_t limite,
                      std::vector<std::size_t>& linha) {
  if (limite == 0 || (a.size() > b.size() ? a.size() - b.size() : b.size() - a.size()) >= limite) {
    return limite;
  }
  if (ForaDe(a, Classes(b)) >= limite || ForaDe(b, Classes(a)) >= limite) return limite;
  const std::size_t faixa = limite - 1;
  linha.assign(b.size() + 1, limite);
  for (std::size_t j = 0; j <= std::min(b.size(), faixa); ++j) linha[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    const std::size_t primeira = i > faixa ? i - faixa : 1;
    const std::size_t ultima = std::min(b.size(), i + faixa);
    std::size_t diagonal = linha[primeira - 1];
    linha[primeira - 1] = primeira == 1 ? std::min(i, limite) : limite;
    std::size_t menor = linha[primeira - 1];
    for (std::size_t j = primeira; j <= ultima; ++j) {
      const std::size_t acima = linha[j];
      const std::size_t troca = diagonal + (Minuscula(a[i - 1]) == Minuscula(b[j - 1]) ? 0 : 1);
      linha[j] = std::min({acima + 1, linha[j - 1] + 1, troca, limite});
      diagonal = acima;
      menor = std::min(menor, linha[j]);
    }
    // No later row has an entry smaller than this row's smallest.
    if (menor >= limite) return limite;
  }
  return linha[b.size()];
}

// The hint for an unknown member: the field whose name it matches in another
// letter case, else the first of those fewest edits away, within two. A name
// costs the same few steps whatever its length.
MembroDesconhecido Desconhecido(std::u16string_view nome, std::vector<std::size_t>& linha) {
  constexpr std::size_t kEdicoesMaximas = 2;
  MembroDesconhecido m{std::u16string(nome), {}, false};
  std::size_t melhor = kEdicoesMaximas + 1;
  for (std::u16string_view campo : kNomesCampos) {
    if (IguaisSemCaixa(nome, campo)) {
      m.campo = campo;
      m.so_caixa = true;
      return m;
    }
    if (nome.size() < 4) continue;
    const std::size_t d = Distancia(nome, campo, melhor, linha);
    if (d < melhor) {
      melhor = d;
      m.campo = campo;
    }
  }
  return m;
}

std::u16string_view TipoCampo(std::size_t i) {
  return i < kPrimeiroBooleano ? u"an Integer" : i < kPrimeiroTexto ? u"a Boolean" : u"a text";
}

// A root that is no object nor null, by its first character.
RaizParametros TipoRaiz(std::u16string_view t) {
  const std::size_t p = PularBrancos(t, 0);
  const char16_t c = p < t.size() ? t[p] : u'\0';
  return c == u'['                ? RaizParametros::Lista
         : c == u'"'              ? RaizParametros::Texto
         : c == u't' || c == u'f' ? RaizParametros::Booleano
                                  : RaizParametros::Numero;
}

std::u16string_view ComArtigo(RaizParametros r) {
  switch (r) {
    case RaizParametros::Lista:
      return u"an array";
    case RaizParametros::Texto:
      return u"a string";
    case RaizParametros::Numero:
      return u"a number";
    case RaizParametros::Booleano:
      return u"a boolean";
    case RaizParametros::Nenhuma:
    case RaizParametros::Nulo:
    case RaizParametros::Objeto:
      break;
  }
  return u"an object";
}

// Calls `cada` with the value each column takes from a key, as the filter
// builder cuts it: the text up to the next dot, the last part repeating.
template <class Cada>
void ValoresChave(std::u16string_view chave, std::size_t colunas, Cada&& cada) {
  std::u16string_view resto = chave;
  for (std::size_t k = 0; k < colunas; ++k) {
    const std::size_t ponto = resto.find(u'.');
    cada(resto.substr(0, ponto));
    if (ponto != std::u16string_view::npos) resto.remove_prefix(ponto + 1);
  }
}

// A whole number, or a text in single quotes with every inner quote doubled:
// values that stay one SQL literal whatever surrounds them.
bool EhLiteral(std::u16string_view v) {
  std::u16string_view digitos = v;
  if (!digitos.empty() && (digitos[0] == u'-' || digitos[0] == u'+')) digitos.remove_prefix(1);
  if (!digitos.empty() && std::all_of(digitos.begin(), digitos.end(),
                                      [](char16_t c) { return c >= u'0' && c <= u'9'; })) {
    return true;
  }
  if (v.size() < 2 || v.front() != u'\'' || v.back() != u'\'') return false;
  for (std::size_t j = 1; j + 1 < v.size(); ++j) {
    if (v[j] != u'\'') continue;
    if (j + 2 < v.size() && v[j + 1] == u'\'') {
      ++j;
    } else {
      return false;
    }
  }
  return true;
}

std::u16string Juntar(std::initializer_list<std::u16string_view> pecas) {
  // Saturated: a sum past the largest string makes reserve() throw, as the
  // appends would.
  std::size_t tamanho = 0;
  for (std::u16string_view p : pecas) {
    tamanho = p.size() > SIZE_MAX - tamanho ? SIZE_MAX : tamanho + p.size();
  }
  std::u16string s;
  s.reserve(tamanho);
  for (std::u16string_view p : pecas) s.append(p);
  return s;
}

// How many keys draw one kind of finding, and the labels of the first few:
// a label is made only for those, so that a long list costs no quoting.
struct Achados {
  std::u16string citados;
  std::size_t total = 0;
  template <class Rotulo>
  void Mais(Rotulo&& rotulo) {
    if (total++ >= kMaisCitados) return;
    if (!citados.empty()) citados += u", ";
    citados += rotulo();
  }
  std::u16string Enumerar() const {
    return total > kMaisCitados ? citados + u" and " + Numero(total - kMaisCitados) + u" more"
                                : citados;
  }
};

class Verificador {
 public:
  Verificador(const TConsultaGeralPar& par, std::vector<Aviso>& avisos)
      : par_(par), avisos_(avisos) {}

  void Anotar(Gravidade g, CodigoAviso c, std::u16string_view campo, std::u16string mensagem) {
    avisos_.push_back({g, c, campo, std::move(mensagem)});
  }
  void Avisar(CodigoAviso c, std::u16string_view campo, std::u16string mensagem) {
    Anotar(Gravidade::Aviso, c, campo, std::move(mensagem));
  }
  void SemEfeito(std::u16string_view campo, std::u16string mensagem) {
    Anotar(Gravidade::Nota, CodigoAviso::SemEfeito, campo, std::move(mensagem));
  }

  void Tudo() {
    const TConsultaGeralPar& p = par_;
    if (p.ConsiderarRevenda != 0 && p.EmpresaRevenda.empty() && p.Departamento.empty()) {
      SemEfeito(u"ConsiderarRevenda",
                Juntar({u"ConsiderarRevenda is ", Inteiro(p.ConsiderarRevenda),
                        u", but it only chooses the columns of the company/branch and department "
                        u"filters, and EmpresaRevenda and Departamento are both empty"}));
    }
    if (!p.VendaDireta) {
      for (auto [nome, valor] :
           {std::pair<std::u16string_view, std::int32_t>{u"EmpresaPadrao", p.EmpresaPadrao},
            {u"RevendaPadrao", p.RevendaPadrao}}) {
        if (valor == 0) continue;
        SemEfeito(nome, Juntar({nome, u" is ", Inteiro(valor),
                                u", but only the direct vehicle sales branch reads it, and "
                                u"VendaDireta is false"}));
      }
    }
    Lista(u"EmpresaRevenda", p.EmpresaRevenda, {u"company", u"branch"},
          u"the company/branch filter becomes ((1 = 0)), which selects no row");
    const bool db2 = p.BancoDados == u"DB2";
    if (!db2 && QuaseDB2(p.BancoDados)) {
      Avisar(CodigoAviso::BancoDadosQuaseDB2, u"BancoDados",
             Juntar({u"BancoDados is ", Citar(p.BancoDados),
                     u", not \"DB2\" (the comparison is exact and case-sensitive): the vehicle "
                     u"branch takes its deduction from DeducoesVeiculos, not from the DB2 lateral "
                     u"subquery"}));
    }
    if (!db2 && !p.LinhasExcluidas.empty()) {
      SemEfeito(u"LinhasExcluidas",
                Juntar({u"LinhasExcluidas is given, but only the DB2 form of the vehicle branch "
                        u"reads it, and BancoDados is ",
                        p.BancoDados.empty() ? std::u16string(u"empty") : Citar(p.BancoDados)}));
    }
    if (db2 && !p.DeducoesVeiculos.empty()) {
      SemEfeito(u"DeducoesVeiculos",
                u"DeducoesVeiculos is given, but BancoDados is \"DB2\": the vehicle branch takes "
                u"its deduction from the lateral subquery instead");
    }
    if (!db2 && p.DeducoesVeiculos.empty()) {
      Avisar(CodigoAviso::DeducoesVeiculosVazia, u"DeducoesVeiculos",
             u"DeducoesVeiculos is empty and BancoDados is not \"DB2\": the vehicle branch selects "
             u"\"VALOR_VENDA,  VAL_DEDUCAO\" with no expression before VAL_DEDUCAO, which the "
             u"database reads as a column of the branch's tables, and it rejects the query");
    }
    Lista(u"Departamento", p.Departamento, {u"company", u"branch", u"department"},
          u"the department filter becomes ((1 = 0)), which selects no row");
    Lista(u"Times", p.Times, {u"company", u"branch", u"team"},
          u"the team join's condition becomes ((1 = 0)), which joins no salesperson");
    if (!p.Times.empty()) {
      Avisar(CodigoAviso::TimesNaoFiltra, u"Times",
             u"Times is given, but its condition stands in the on-clause of a left join on "
             u"FAT_VENDEDOR that no other clause refers to: it restricts no row, and the report "
             u"counts every team");
    }
    if (!p.Transacao_DescLivre.empty() && !p.OutrosServicos && !p.nf_honda) {
      SemEfeito(u"Transacao_DescLivre",
                u"Transacao_DescLivre is given, but only the other-services and Honda review "
                u"branches read it, and OutrosServicos and nf_honda are both false");
    }
    if (!p.Transacao_DescLivreDevolucao.empty() && !p.OutrosServicosDevolucao) {
      SemEfeito(u"Transacao_DescLivreDevolucao",
                u"Transacao_DescLivreDevolucao is given, but only the other-service returns "
                u"branch reads it, and OutrosServicosDevolucao is false");
    }
    if (p.Periodo.empty()) {
      Avisar(CodigoAviso::PeriodoVazio, u"Periodo",
             u"Periodo is empty: every branch's period filter ends in \"between\" with nothing "
             u"after it, and the database rejects the query");
    }
    if (p.Periodo2.empty() != p.Periodo3.empty()) {
      const bool dois = p.Periodo3.empty();
      Avisar(CodigoAviso::PeriodoSemPar, dois ? u"Periodo2" : u"Periodo3",
             Juntar({dois ? u"Periodo2 is given but Periodo3 is empty"
                          : u"Periodo3 is given but Periodo2 is empty",
                     u": the second and third ranges count only together, so both are ignored "
                     u"and only Periodo filters the dates"}));
    }
  }

 private:
  // "DB2" once blanks are dropped and letter case is set aside.
  static bool QuaseDB2(std::u16string_view s) {
    constexpr std::u16string_view kDb2 = u"db2";
    std::size_t lidos = 0;
    for (char16_t c : s) {
      if (c <= u' ') continue;
      if (lidos == kDb2.size() || Minuscula(c) != kDb2[lidos]) return false;
      ++lidos;
    }
    return lidos == kDb2.size();
  }

  // The checks of one key list, one finding per kind, each naming a few keys.
  void Lista(std::u16string_view campo, std::u16string_view lista,
             std::initializer_list<std::u16string_view> colunas, std::u16string_view sem_itens) {
    if (lista.empty()) return;
    const std::vector<std::u16string> chaves = DividirListaChaves(lista);
    if (chaves.empty()) {
      Avisar(CodigoAviso::ListaSemItens, campo,
             Juntar({campo, u" is ", Citar(lista), u", which splits into no key: ", sem_itens}));
      return;
    }
    Achados vazias, nao_literais, curtas, longas;
    std::u16string exemplo_curta, exemplo_longa;
    const std::size_t n = colunas.size();
    for (std::size_t k = 0; k < chaves.size(); ++k) {
      const std::u16string& chave = chaves[k];
      auto rotulo = [&] { return Juntar({u"key ", Numero(k + 1), u" ", Citar(chave)}); };
      bool vazia = false;
      ValoresChave(chave, n, [&](std::u16string_view v) {
        if (v.empty()) {
          vazia = true;
        } else if (!EhLiteral(v)) {
          nao_literais.Mais([v] { return Citar(v); });
        }
      });
      if (vazia) vazias.Mais(rotulo);
      if (chave.empty()) continue;
      const std::size_t partes =
          static_cast<std::size_t>(std::count(chave.begin(), chave.end(), u'.')) + 1;
      if (partes == n) continue;
      std::u16string& exemplo = partes < n ? exemplo_curta : exemplo_longa;
      if (exemplo.empty()) {
        std::u16string lido;
        std::size_t coluna = 0;
        ValoresChave(chave, n, [&](std::u16string_view v) {
          lido.append(coluna++ == 0 ? u"" : u".").append(v);
        });
        exemplo = Juntar({Citar(chave), u" reads as ", Citar(lido)});
      }
      (partes < n ? curtas : longas).Mais(rotulo);
    }
    std::u16string nomes_colunas = Numero(n) + u" columns, ";
    std::size_t j = 0;
    for (std::u16string_view c : colunas) {
      nomes_colunas.append(j == 0 ? u"" : j + 1 == n ? u" and " : u", ").append(c);
      ++j;
    }
    if (vazias.total != 0) {
      Avisar(CodigoAviso::ItemVazio, campo,
             Juntar({campo, u" has an empty key or dotted part (", vazias.Enumerar(),
                     u"): each leaves a comparison with nothing after \"=\", and the database "
                     u"rejects the query"}));
    }
    if (nao_literais.total != 0) {
      Avisar(
          CodigoAviso::ValorNaoLiteral, campo,
          Juntar({campo, u" holds values that are no plain SQL literal (", nao_literais.Enumerar(),
                  u"): key values go into the query unquoted, as SQL, and only whole numbers "
                  u"and texts in single quotes (inner quotes doubled) are safe there, so never "
                  u"build this list from user input"}));
    }
    if (curtas.total != 0) {
      Anotar(Gravidade::Nota, CodigoAviso::ChaveCurta, campo,
             Juntar({campo, u" has keys with fewer dotted parts than its ", nomes_colunas, u" (",
                     curtas.Enumerar(), u"): the last part repeats, so ", exemplo_curta}));
    }
    if (longas.total != 0) {
      Anotar(
          Gravidade::Nota, CodigoAviso::ChaveLonga, campo,
          Juntar({campo, u" has keys with more dotted parts than its ", nomes_colunas, u" (",
                  longas.Enumerar(), u"): the parts beyond them are ignored, so ", exemplo_longa}));
    }
  }

  const TConsultaGeralPar& par_;
  std::vector<Aviso>& avisos_;
};

std::u16string Parada(const DiagnosticoParametros& d) {
  if (d.motivo == MotivoParada::RaizNaoObjeto) {
    return Juntar(
        {u"the text is ", ComArtigo(d.raiz), u", not an object, so the mapping fails at once"});
  }
  const std::size_t i = d.campos_mapeados;
  const CampoDiagnostico& c = d.campos[i];
  std::u16string s(c.nome);
  switch (d.motivo) {
    case MotivoParada::MembroAusente:
      s += Juntar({u" has no member, and ", TipoCampo(i), u" field cannot do without one"});
      for (const MembroDesconhecido& m : d.desconhecidos) {
        if (m.campo != c.nome) continue;
        s +=
            Juntar({u" (the text has ", Citar(m.nome),
                    m.so_caixa ? u", but names are case-sensitive)" : u", which is another name)"});
        break;
      }
      break;
    case MotivoParada::Nulo:
      s += Juntar({u" is null, which ", TipoCampo(i), u" field does not take"});
      break;
    case MotivoParada::Fracao:
      s += Juntar({u" is ", Trecho(c.texto), u", a number with a fraction or an exponent, which ",
                   TipoCampo(i), u" field does not take"});
      break;
    case MotivoParada::ObjetoOuLista:
      s += Juntar({u" is ", c.tipo == TipoMembro::Objeto ? u"an object" : u"an array",
                   u", which no field takes"});
      break;
    case MotivoParada::TextoSemNumero:
      s += Juntar({u" is ", Trecho(c.texto), u", a string that reads as no number or boolean"});
      break;
    case MotivoParada::Nenhum:
    case MotivoParada::RaizNaoObjeto:
      break;
  }
  return s;
}

std::u16string DicaNaoJson(std::u16string_view texto, std::size_t erro) {
  if (!texto.empty() && texto[0] == 0xFEFF) {
    return u"; the text starts with a byte order mark (U+FEFF), which JSON does not allow";
  }
  if (erro < texto.size() && texto[erro] == u'\'') {
    return u"; JSON strings take double quotes, not single ones";
  }
  return {};
}

}  // namespace

bool DiagnosticoParametros::TemAvisos() const {
  return std::any_of(avisos.begin(), avisos.end(),
                     [](const Aviso& a) { return a.gravidade == Gravidade::Aviso; });
}

DiagnosticoParametros DiagnosticarParametros(std::u16string_view texto) {
  DiagnosticoParametros d;
  detalhe::MapeamentoJson m(texto, true);
  switch (m.Raiz()) {
    case detalhe::RaizJson::Nenhuma:
      d.raiz = RaizParametros::Nenhuma;
      break;
    case detalhe::RaizJson::Nulo:
      d.raiz = RaizParametros::Nulo;
      break;
    case detalhe::RaizJson::Objeto:
      d.raiz = RaizParametros::Objeto;
      break;
    case detalhe::RaizJson::Outra:
      d.raiz = TipoRaiz(texto);
      break;
  }
  d.consumido = m.Consumido();
  if (d.raiz == RaizParametros::Nenhuma) {
    d.erro_em = Posicao(texto, m.PosicaoErro());
    // The reader's sentence as a clause: "Invalid value." becomes "invalid value".
    for (const char* c = m.MotivoErro(); *c != '\0'; ++c) d.erro += static_cast<char16_t>(*c);
    if (!d.erro.empty() && d.erro.back() == u'.') d.erro.pop_back();
    if (!d.erro.empty()) d.erro[0] = Minuscula(d.erro[0]);
  } else if (const std::size_t resto = PularBrancos(texto, d.consumido); resto < texto.size()) {
    d.resto_em = Posicao(texto, resto);
    d.resto = texto.substr(resto);
  }

  if (d.raiz == RaizParametros::Objeto) {
    d.campos_mapeados = m.CamposMapeados();
    d.motivo = Motivo(m.Motivo());
  } else if (d.raiz != RaizParametros::Nenhuma && d.raiz != RaizParametros::Nulo) {
    d.motivo = MotivoParada::RaizNaoObjeto;
  }
  for (std::size_t i = 0; i < kNumeroCampos; ++i) {
    CampoDiagnostico& c = d.campos[i];
    const ValorJson& v = m.Membro(i);
    c.nome = kNomesCampos[i];
    c.tipo = Tipo(v.tipo);
    if (c.tipo != TipoMembro::Ausente) {
      std::size_t p = PularBrancos(texto, v.inicio);
      if (p < texto.size() && texto[p] == u':') p = PularBrancos(texto, p + 1);
      if (p < v.fim) c.texto = texto.substr(p, v.fim - p);
    }
    if (d.raiz != RaizParametros::Objeto || i > d.campos_mapeados) {
      c.estado = EstadoCampo::NaoLido;
    } else if (i == d.campos_mapeados) {
      c.estado = d.Parou() ? EstadoCampo::Parada : EstadoCampo::NaoLido;
    } else {
      c.estado = c.tipo == TipoMembro::Ausente ? EstadoCampo::Ausente : EstadoCampo::Mapeado;
    }
  }
  d.desconhecidos.reserve(m.MembrosDesconhecidos().size());
  std::vector<std::size_t> linha;
  for (const std::u16string& nome : m.MembrosDesconhecidos())
    d.desconhecidos.push_back(Desconhecido(nome, linha));
  if (d.Parou()) {
    d.parada = Parada(d);
    if (d.raiz == RaizParametros::Objeto) {
      for (std::size_t j = d.campos_mapeados + 1; j < kNumeroCampos; ++j) {
        if (d.campos[j].tipo != TipoMembro::Ausente) ++d.membros_ignorados;
      }
    }
  }

  d.parametros = detalhe::Copia(m.Parametros());
  const TConsultaGeralPar& p = d.parametros;
  d.forma_db2 = p.BancoDados == u"DB2";
  d.ramos.push_back(Ramo::Pecas);
  d.ramos.push_back(Ramo::Veiculos);
  if (p.VendaDireta) d.ramos.push_back(Ramo::VendaDireta);
  d.ramos.push_back(Ramo::Servicos);
  if (p.VendasInternas) d.ramos.push_back(Ramo::VendasInternas);
  if (p.OutrosServicos) d.ramos.push_back(Ramo::OutrosServicos);
  if (p.nf_honda) d.ramos.push_back(Ramo::RevisaoHonda);
  if (p.OutrosServicosDevolucao) d.ramos.push_back(Ramo::DevolucaoOutrosServicos);

  Verificador v(p, d.avisos);
  if (d.raiz == RaizParametros::Nenhuma) {
    v.Avisar(
        CodigoAviso::TextoNaoJson, {},
        Juntar({u"the text is no JSON (line ", Numero(d.erro_em.linha), u", column ",
                Numero(d.erro_em.coluna), u": ", d.erro, DicaNaoJson(texto, d.erro_em.deslocamento),
                u"), so it reads as null and every field keeps its default"}));
  } else if (d.raiz == RaizParametros::Nulo) {
    v.Avisar(CodigoAviso::RaizNula, {}, u"the text is null: every field keeps its default");
  }
  if (!d.resto.empty()) {
    v.Avisar(CodigoAviso::TextoAposValor, {},
             Juntar({u"text follows the first JSON value at line ", Numero(d.resto_em.linha),
                     u", column ", Numero(d.resto_em.coluna), u" and is ignored: ",
                     Citar(SemBrancosFinais(d.resto))}));
  }
  for (const MembroDesconhecido& membro : d.desconhecidos) {
    std::u16string s =
        Juntar({u"the member ", Citar(membro.nome), u" matches no field and is ignored"});
    if (membro.so_caixa) {
      s += Juntar({u"; it differs from ", membro.campo,
                   u" only in letter case, and names are case-sensitive"});
    } else if (!membro.campo.empty()) {
      s += Juntar({u"; is it ", membro.campo, u"?"});
    }
    v.Anotar(membro.campo.empty() ? Gravidade::Nota : Gravidade::Aviso,
             CodigoAviso::MembroDesconhecido, membro.campo, std::move(s));
  }
  v.Tudo();
  return d;
}

namespace {

std::u16string_view NomeRaiz(RaizParametros r) {
  switch (r) {
    case RaizParametros::Nenhuma:
      return u"none";
    case RaizParametros::Nulo:
      return u"null";
    case RaizParametros::Objeto:
      return u"object";
    case RaizParametros::Lista:
      return u"array";
    case RaizParametros::Texto:
      return u"string";
    case RaizParametros::Numero:
      return u"number";
    case RaizParametros::Booleano:
      return u"boolean";
  }
  return {};
}

std::u16string_view NomeTipo(TipoMembro t) {
  switch (t) {
    case TipoMembro::Ausente:
      return u"missing";
    case TipoMembro::Nulo:
      return u"null";
    case TipoMembro::Booleano:
      return u"boolean";
    case TipoMembro::Numero:
      return u"number";
    case TipoMembro::Texto:
      return u"string";
    case TipoMembro::Objeto:
      return u"object";
    case TipoMembro::Lista:
      return u"array";
  }
  return {};
}

std::u16string_view NomeEstado(EstadoCampo e) {
  switch (e) {
    case EstadoCampo::Mapeado:
      return u"mapped";
    case EstadoCampo::Ausente:
      return u"missing";
    case EstadoCampo::Parada:
      return u"stop";
    case EstadoCampo::NaoLido:
      return u"not_read";
  }
  return {};
}

// A little more than the size of the JSON form when little in it needs
// escaping, so that the object for a text of a million members is written into
// one block instead of being copied each time it outgrows its block.
std::size_t TamanhoJson(const DiagnosticoParametros& d) {
  std::size_t n = 4096;
  auto mais = [&n](std::size_t k) { n = k > SIZE_MAX - n ? SIZE_MAX : n + k; };
  mais(d.erro.size());
  mais(d.resto.size());
  mais(d.parada.size());
  for (const CampoDiagnostico& c : d.campos) {
    mais(c.texto.size());  // as written, and as the value it reads as
    mais(c.texto.size());
  }
  for (const MembroDesconhecido& m : d.desconhecidos) mais(m.nome.size() + 64);
  for (const Aviso& a : d.avisos) mais(a.mensagem.size() + 96);
  return n;
}

std::u16string JsonPosicao(const PosicaoTexto& p) {
  return Juntar({u"\"offset\": ", Numero(p.deslocamento), u", \"line\": ", Numero(p.linha),
                 u", \"column\": ", Numero(p.coluna)});
}

}  // namespace

std::u16string DiagnosticoEmJson(const DiagnosticoParametros& d) {
  std::u16string j;
  if (const std::size_t tamanho = TamanhoJson(d); tamanho < j.max_size()) j.reserve(tamanho);
  j += u"{\n";
  j += Juntar({u"  \"root\": \"", NomeRaiz(d.raiz), u"\",\n"});
  j += Juntar({u"  \"consumed\": ", Numero(d.consumido), u",\n"});
  j += d.raiz == RaizParametros::Nenhuma ? Juntar({u"  \"error\": {", JsonPosicao(d.erro_em),
                                                   u", \"message\": ", JsonTexto(d.erro), u"},\n"})
                                         : u"  \"error\": null,\n";
  j += d.resto.empty() ? u"  \"trailing\": null,\n"
                       : Juntar({u"  \"trailing\": {", JsonPosicao(d.resto_em), u", \"text\": ",
                                 JsonTexto(d.resto), u"},\n"});
  j += Juntar({u"  \"mapped\": ", Numero(d.campos_mapeados), u",\n"});
  if (d.Parou()) {
    const bool campo = d.motivo != MotivoParada::RaizNaoObjeto;
    j += Juntar({u"  \"stop\": {\"reason\": \"", NomeMotivo(d.motivo), u"\", \"field\": ",
                 campo ? JsonTexto(d.campos[d.campos_mapeados].nome) : u"null", u", \"position\": ",
                 campo ? Numero(d.campos_mapeados + 1) : u"null", u", \"ignored_members\": ",
                 Numero(d.membros_ignorados), u", \"message\": ", JsonTexto(d.parada), u"},\n"});
  } else {
    j += u"  \"stop\": null,\n";
  }

  j += u"  \"fields\": [\n";
  std::size_t i = 0;
  VisitarCampos(d.parametros, [&](std::u16string_view nome, const auto& valor) {
    const CampoDiagnostico& c = d.campos[i];
    j += Juntar({u"    {\"name\": ", JsonTexto(nome), u", \"state\": \"", NomeEstado(c.estado),
                 u"\", \"member\": \"", NomeTipo(c.tipo), u"\", \"text\": ",
                 c.tipo == TipoMembro::Ausente ? u"null" : JsonTexto(c.texto), u", \"value\": "});
    using V = std::decay_t<decltype(valor)>;
    if constexpr (std::is_same_v<V, bool>) {
      j += valor ? u"true" : u"false";
    } else if constexpr (std::is_same_v<V, std::int32_t>) {
      j += Inteiro(valor);
    } else {
      j += JsonTexto(valor);
    }
    j += ++i < kNumeroCampos ? u"},\n" : u"}\n";
  });
  j += u"  ],\n";

  // One line per unknown member and per finding, of which a text may hold
  // any number: each is written straight into the object.
  j += d.desconhecidos.empty() ? u"  \"unknown_members\": [],\n" : u"  \"unknown_members\": [\n";
  for (std::size_t k = 0; k < d.desconhecidos.size(); ++k) {
    const MembroDesconhecido& m = d.desconhecidos[k];
    j += u"    {\"name\": ";
    AnexarJsonTexto(j, m.nome);
    j += u", \"field\": ";
    if (m.campo.empty()) {
      j += u"null";
    } else {
      AnexarJsonTexto(j, m.campo);
    }
    j += m.so_caixa ? u", \"case_only\": true" : u", \"case_only\": false";
    j += k + 1 < d.desconhecidos.size() ? u"},\n" : u"}\n  ],\n";
  }

  j += u"  \"branches\": [";
  for (std::size_t k = 0; k < d.ramos.size(); ++k) {
    const char16_t origem[] = {OrigemRamo(d.ramos[k]), u'\0'};
    j += Juntar({k == 0 ? u"\n" : u",\n", u"    {\"origin\": \"", origem, u"\", \"name\": \"",
                 NomeRamo(d.ramos[k]), u"\"}"});
  }
  j += u"\n  ],\n";
  j += Juntar({u"  \"vehicle_form\": \"", d.forma_db2 ? u"DB2" : u"expression", u"\",\n"});

  j += d.avisos.empty() ? u"  \"warnings\": [],\n" : u"  \"warnings\": [\n";
  for (std::size_t k = 0; k < d.avisos.size(); ++k) {
    const Aviso& a = d.avisos[k];
    j += a.gravidade == Gravidade::Aviso ? u"    {\"severity\": \"warning\", \"code\": \""
                                         : u"    {\"severity\": \"note\", \"code\": \"";
    j += NomeCodigo(a.codigo);
    j += u"\", \"field\": ";
    if (a.campo.empty()) {
      j += u"null";
    } else {
      AnexarJsonTexto(j, a.campo);
    }
    j += u", \"message\": ";
    AnexarJsonTexto(j, a.mensagem);
    j += k + 1 < d.avisos.size() ? u"},\n" : u"}\n  ],\n";
  }
  j += Juntar({u"  \"strict_ok\": ", d.Parou() || d.TemAvisos() ? u"false" : u"true", u"\n}"});
  return j;
}

std::u16string_view NomeCodigo(CodigoAviso codigo) {
  switch (codigo) {
    case CodigoAviso::TextoNaoJson:
      return u"TextoNaoJson";
    case CodigoAviso::RaizNula:
      return u"RaizNula";
    case CodigoAviso::TextoAposValor:
      return u"TextoAposValor";
    case CodigoAviso::MembroDesconhecido:
      return u"MembroDesconhecido";
    case CodigoAviso::PeriodoVazio:
      return u"PeriodoVazio";
    case CodigoAviso::PeriodoSemPar:
      return u"PeriodoSemPar";
    case CodigoAviso::DeducoesVeiculosVazia:
      return u"DeducoesVeiculosVazia";
    case CodigoAviso::BancoDadosQuaseDB2:
      return u"BancoDadosQuaseDB2";
    case CodigoAviso::ListaSemItens:
      return u"ListaSemItens";
    case CodigoAviso::ItemVazio:
      return u"ItemVazio";
    case CodigoAviso::ValorNaoLiteral:
      return u"ValorNaoLiteral";
    case CodigoAviso::TimesNaoFiltra:
      return u"TimesNaoFiltra";
    case CodigoAviso::ChaveCurta:
      return u"ChaveCurta";
    case CodigoAviso::ChaveLonga:
      return u"ChaveLonga";
    case CodigoAviso::SemEfeito:
      return u"SemEfeito";
  }
  return {};
}

std::u16string_view NomeMotivo(MotivoParada motivo) {
  switch (motivo) {
    case MotivoParada::Nenhum:
      return u"Nenhum";
    case MotivoParada::RaizNaoObjeto:
      return u"RaizNaoObjeto";
    case MotivoParada::MembroAusente:
      return u"MembroAusente";
    case MotivoParada::Nulo:
      return u"Nulo";
    case MotivoParada::Fracao:
      return u"Fracao";
    case MotivoParada::ObjetoOuLista:
      return u"ObjetoOuLista";
    case MotivoParada::TextoSemNumero:
      return u"TextoSemNumero";
  }
  return {};
}

}  // namespace qvconsulta
