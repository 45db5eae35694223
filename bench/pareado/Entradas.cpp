// The parameter texts of the differential run.
#include "Entradas.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "Operacoes.h"

namespace pareado {
namespace {

namespace fs = std::filesystem;

std::string LerBytes(const fs::path& caminho) {
  std::ifstream f(caminho, std::ios::binary);
  if (!f) throw std::runtime_error("cannot read " + caminho.string());
  return {std::istreambuf_iterator<char>(f), {}};
}

std::u16string ComoUtf16(std::string_view bytes) {
  std::u16string texto(bytes.size() / 2, u'\0');
  for (std::size_t i = 0; i < texto.size(); ++i) {
    texto[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                     static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
  }
  return texto;
}

std::u16string ComoUtf8(std::string_view bytes) {
  std::u16string texto;
  if (DeUtf8(bytes, texto)) return texto;
  texto.clear();
  for (char c : bytes) texto += static_cast<char16_t>(static_cast<unsigned char>(c));
  return texto;
}

std::u16string Repetido(std::u16string_view s, std::size_t n) {
  std::u16string r;
  r.reserve(s.size() * n);
  for (std::size_t i = 0; i < n; ++i) r += s;
  return r;
}

template <class T>
const T& Algum(const std::vector<T>& v, std::mt19937_64& a) {
  return v[std::uniform_int_distribution<std::size_t>(0, v.size() - 1)(a)];
}
template <class T, std::size_t N>
const T& Algum(const std::array<T, N>& v, std::mt19937_64& a) {
  return v[std::uniform_int_distribution<std::size_t>(0, N - 1)(a)];
}

std::size_t Ate(std::size_t n, std::mt19937_64& a) {
  return std::uniform_int_distribution<std::size_t>(0, n)(a);
}
bool Chance(double p, std::mt19937_64& a) { return std::bernoulli_distribution(p)(a); }

// Code units the reader gives a meaning to, and a few it does not.
constexpr std::array<char16_t, 32> kEspeciais = {
    u'"',  u'\\', u'/',  u'*',  u'{', u'}', u'[', u']',    u',',    u':',   u' ',
    u'\n', u'\r', u'\t', u'\0', u'u', u'0', u'1', u'9',    u'e',    u'E',   u'-',
    u'+',  u'.',  u't',  u'f',  u'n', u'a', u'x', 0xD800u, 0xDC00u, 0xFEFFu};

char16_t UnidadeQualquer(std::mt19937_64& a) {
  if (Chance(0.75, a)) return Algum(kEspeciais, a);
  return static_cast<char16_t>(std::uniform_int_distribution<unsigned>(0, 0xFFFF)(a));
}

void Mutar(std::u16string& t, std::mt19937_64& a) {
  const std::size_t pos = Ate(t.size(), a);
  switch (Ate(5, a)) {
    case 0:
      if (pos < t.size()) {
        t[pos] = UnidadeQualquer(a);
        break;
      }
      [[fallthrough]];
    case 1: t.insert(t.begin() + static_cast<std::ptrdiff_t>(pos), UnidadeQualquer(a)); break;
    case 2:
      if (pos < t.size()) t.erase(pos, 1);
      break;
    case 3: {
      const std::size_t n = std::min(Ate(16, a), t.size() - pos);
      t.insert(pos, t.substr(pos, n));
      break;
    }
    case 4: t.erase(pos, Ate(16, a)); break;
    default: t.resize(pos); break;
  }
}

// ---------------------------------------------------------------------------
// Generated objects

class Gerador {
 public:
  Gerador(const std::vector<Campo>& campos, std::mt19937_64& a) : campos_(campos), a_(a) {}

  std::u16string Objeto() {
    t_.clear();
    Branco();
    t_ += u'{';
    std::size_t membros = 0;
    auto membro = [&](const Campo* campo) {
      if (membros++ != 0) Separador(u',');
      Branco();
      if (campo != nullptr) {
        Texto(campo->nome, false);
      } else {
        Nome();
      }
      Separador(u':');
      Branco();
      if (campo != nullptr && Chance(0.95, a_)) {
        Convertivel(campo->tipo);
      } else {
        Valor(0);
      }
    };
    if (Chance(0.5, a_)) {
      for (const Campo& c : campos_) {
        if (Chance(0.03, a_)) membro(nullptr);
        membro(&c);
        if (Chance(0.03, a_)) membro(&c);
      }
    } else {
      const std::size_t n = Ate(Chance(0.8, a_) ? 26 : 40, a_);
      for (std::size_t i = 0; i < n; ++i) membro(nullptr);
    }
    if (membros != 0 && Chance(0.2, a_)) Separador(u',');
    Branco();
    t_ += u'}';
    Branco();
    if (Chance(0.05, a_)) t_ += Chance(0.5, a_) ? u"{\"x\": 1}" : u" tail";
    if (Chance(0.05, a_)) t_.resize(Ate(t_.size(), a_));
    return t_;
  }

 private:
  void Branco() {
    static constexpr std::array<std::u16string_view, 10> kBrancos = {
        u"", u"", u"", u" ", u"\n  ", u"\t", u"\r\n", u"/* c */", u"// c\n", u"/**/"};
    t_ += Algum(kBrancos, a_);
  }
  void Separador(char16_t c) {
    Branco();
    t_ += c;
  }

  void Nome() {
    std::u16string nome = Algum(campos_, a_).nome;
    const std::size_t escolha = Ate(19, a_);
    if (escolha == 0 && !nome.empty()) {
      // Another letter case.
      char16_t& c = nome[Ate(nome.size() - 1, a_)];
      if (c >= u'a' && c <= u'z')
        c = static_cast<char16_t>(c - u'a' + u'A');
      else if (c >= u'A' && c <= u'Z')
        c = static_cast<char16_t>(c - u'A' + u'a');
    } else if (escolha == 1 && !nome.empty()) {
      nome[Ate(nome.size() - 1, a_)] = u'x';
    } else if (escolha == 2) {
      nome += u'2';
    } else if (escolha == 3) {
      nome = Chance(0.5, a_) ? u"" : u"Extra";
    }
    Texto(nome, false);
  }

  // A string literal of `s`, each code unit written as it stands or
  // escaped; `estranho` also lets in what the reader refuses or passes on
  // raw (unpaired surrogates, bad escapes, control characters).
  void Texto(std::u16string_view s, bool estranho) {
    static constexpr char16_t kHex[] = u"0123456789abcdef";
    t_ += u'"';
    for (char16_t c : s) {
      const bool deve = c == u'"' || c == u'\\' || c < 0x20;
      if (deve || Chance(0.05, a_)) {
        switch (c) {
          case u'"': t_ += u"\\\""; continue;
          case u'\\': t_ += u"\\\\"; continue;
          case u'/': t_ += u"\\/"; continue;
          case u'\b': t_ += u"\\b"; continue;
          case u'\f': t_ += u"\\f"; continue;
          case u'\n': t_ += u"\\n"; continue;
          case u'\r': t_ += u"\\r"; continue;
          case u'\t': t_ += u"\\t"; continue;
          default:
            if (estranho && !deve && Chance(0.01, a_)) {
              t_ += c;
              continue;
            }
            t_ += u"\\u";
            for (int d = 12; d >= 0; d -= 4) {
              char16_t h = kHex[(c >> d) & 0xF];
              if (h >= u'a' && Chance(0.3, a_)) h = static_cast<char16_t>(h - u'a' + u'A');
              t_ += h;
            }
            continue;
        }
      }
      t_ += c;
    }
    if (estranho && Chance(0.02, a_)) t_ += Chance(0.5, a_) ? u"\\x" : u"\\ud800";
    t_ += u'"';
  }

  // A value the field of kind `tipo` takes: a whole number or a boolean,
  // written as such or as a string that reads as one; for a text field a
  // string (a key list at times), now and then a number or a boolean.
  void Convertivel(char tipo) {
    // Whole numbers about the reader's flat pass's 18 digits too.
    static constexpr std::array<std::u16string_view, 17> kInteiros = {u"0",
                                                                      u"1",
                                                                      u"-1",
                                                                      u"7",
                                                                      u"12",
                                                                      u"2147483647",
                                                                      u"-0",
                                                                      u"2147483648",
                                                                      u"-2147483648",
                                                                      u"4294967297",
                                                                      u"\"12\"",
                                                                      u"\" 7\"",
                                                                      u"999999999999999999",
                                                                      u"-999999999999999999",
                                                                      u"1000000000000000000",
                                                                      u"-1000000000000000000",
                                                                      u"00"};
    static constexpr std::array<std::u16string_view, 8> kBooleanos = {
        u"true", u"false", u"0", u"1", u"\"true\"", u"\"1\"", u"2", u"-3"};
    switch (tipo) {
      case 'i': t_ += Algum(kInteiros, a_); break;
      case 'b': t_ += Algum(kBooleanos, a_); break;
      default:
        if (Chance(0.08, a_)) {
          t_ += Chance(0.5, a_) ? Algum(kInteiros, a_) : Algum(kBooleanos, a_);
        } else {
          Texto(Chance(0.3, a_) ? ListaDeChaves() : Conteudo(), true);
        }
        break;
    }
  }

  // Up to 80 keys, plain, dotted and quoted, between commas and blanks.
  std::u16string ListaDeChaves() {
    static constexpr std::array<std::u16string_view, 10> kChaves = {
        u"1.1",         u"12.34",     u"1.2.10",    u"7",       u"",
        u"\"A\"\".1\"", u"\"a b,c\"", u"1.2.3.4.5", u"'X'.'Y'", u"9\u0301.1"};
    static constexpr std::array<std::u16string_view, 5> kSeparadores = {u",", u", ", u" ", u",,",
                                                                        u" , "};
    std::u16string s;
    const std::size_t n = Ate(80, a_);
    for (std::size_t i = 0; i < n; ++i) {
      if (i != 0) s += Algum(kSeparadores, a_);
      s += Algum(kChaves, a_);
    }
    if (Chance(0.1, a_)) s += u',';
    return s;
  }

  std::u16string Conteudo() {
    // Pieces about the flat pass's steps too: runs of more than sixteen code
    // units, below and above U+8000.
    static constexpr std::array<std::u16string_view, 27> kPedacos = {
        u"'2024-03-01' and '2024-03-31' or '2024-04-01' and '2024-04-30'",
        u"\uAC00\uAC01\uAC02\uAC03\uAC04\uAC05\uAC06\uAC07\uAC08\uAC09\uAC0A\uAC0B\uAC0C\uAC0D\uAC0E\uAC0F\uAC10",
        u"1.1,1.2,1.3,1.4,1.5,1.6,1.7,1.8,1.9,1.10",
        u"1.1",
        u"1.2, 3.4",
        u",",
        u" ",
        u"\"",
        u"\"\"",
        u"'2024-03-01' and '2024-03-31'",
        u"DB2",
        u"db2",
        u"ORACLE",
        u"SUM(X)",
        u"12",
        u" 12",
        u"12abc",
        u"true",
        u"false",
        u"null",
        u"-5",
        u"1e400",
        u"1.5",
        u"\\",
        u"\n\t\x01",
        u"\U0001F600",
        u"\u0301"};
    std::u16string s;
    const std::size_t n = Ate(4, a_);
    for (std::size_t i = 0; i < n; ++i) {
      if (Chance(0.1, a_)) {
        s += static_cast<char16_t>(Chance(0.5, a_) ? 0xD800 + Ate(0x3FF, a_)
                                                   : 0xDC00 + Ate(0x3FF, a_));
      } else if (Chance(0.05, a_)) {
        s += u'\0';
      } else {
        s += Algum(kPedacos, a_);
      }
    }
    return s;
  }

  void Valor(int profundidade) {
    static constexpr std::array<std::u16string_view, 34> kNumeros = {
        u"999999999999999999",
        u"-999999999999999999",
        u"1000000000000000000",
        u"-00",
        u"0",
        u"-0",
        u"1",
        u"-1",
        u"7",
        u"2147483647",
        u"2147483648",
        u"-2147483648",
        u"-2147483649",
        u"4294967295",
        u"4294967296",
        u"9223372036854775807",
        u"9223372036854775808",
        u"-9223372036854775808",
        u"-9223372036854775809",
        u"18446744073709551615",
        u"18446744073709551616",
        u"1.0",
        u"1e2",
        u"1E+2",
        u"1e400",
        u"-1.5",
        u"0.1",
        u"123456789012345678901234567890",
        u"01",
        u"1.",
        u"-",
        u"2e-400",
        u"5e-324",
        u"1.7976931348623157e308"};
    switch (Ate(profundidade < 3 ? 9 : 7, a_)) {
      case 0:
      case 1: t_ += Algum(kNumeros, a_); break;
      case 2: t_ += Chance(0.5, a_) ? u"true" : u"false"; break;
      case 3: t_ += Chance(0.9, a_) ? u"null" : u"nul"; break;
      case 4:
      case 5:
      case 6:
      case 7: Texto(Conteudo(), true); break;
      case 8: {
        const bool lista = Chance(0.5, a_);
        t_ += lista ? u'[' : u'{';
        const std::size_t n = Ate(3, a_);
        for (std::size_t i = 0; i < n; ++i) {
          if (i != 0) Separador(u',');
          Branco();
          if (!lista) {
            Nome();
            Separador(u':');
            Branco();
          }
          Valor(profundidade + 1);
        }
        if (n != 0 && Chance(0.2, a_)) Separador(u',');
        Branco();
        t_ += lista ? u']' : u'}';
        break;
      }
      default: t_ += u"[]"; break;
    }
  }

  const std::vector<Campo>& campos_;
  std::mt19937_64& a_;
  std::u16string t_;
};

}  // namespace

void Arquivos(const std::vector<std::string>& caminhos, std::vector<std::u16string>& sementes,
              const Receptor& receber) {
  std::vector<fs::path> arquivos;
  for (const std::string& c : caminhos) {
    if (fs::is_directory(c)) {
      for (const fs::directory_entry& e : fs::recursive_directory_iterator(c)) {
        if (e.is_regular_file()) arquivos.push_back(e.path());
      }
    } else {
      arquivos.emplace_back(c);
    }
  }
  std::sort(arquivos.begin(), arquivos.end());
  for (const fs::path& p : arquivos) {
    const std::string bytes = LerBytes(p);
    for (std::u16string texto : {ComoUtf16(bytes), ComoUtf8(bytes)}) {
      receber("files", texto);
      sementes.push_back(std::move(texto));
    }
  }
}

void Aninhados(std::size_t maximo, const Receptor& receber) {
  struct Forma {
    std::u16string_view abre, meio, fecha;
  };
  static constexpr Forma kFormas[] = {
      {u"[", u"", u"]"},
      {u"{\"a\":", u"1", u"}"},
      {u"[{\"EmpresaRevenda\": ", u"\"1.2\"", u"}]"},
      {u" [ /* */ ", u"null", u" , ] "},
  };
  for (std::size_t n = 1; n <= maximo; n *= 10) {
    for (const Forma& f : kFormas) {
      const std::u16string abre = Repetido(f.abre, n), fecha = Repetido(f.fecha, n);
      receber("nesting", abre + std::u16string(f.meio) + fecha);
      receber("nesting", abre + std::u16string(f.meio));
      receber("nesting", u"{\"ConsiderarRevenda\": 1, \"EmpresaPadrao\": " + abre +
                             std::u16string(f.meio) + fecha + u", \"Periodo\": \"x\"}");
      receber("nesting", u"{\"Periodo\": \"x\", \"Outro\": " + abre + std::u16string(f.meio) +
                             fecha + u", \"Times\": \"1.2\"}");
    }
    if (n > maximo / 10) break;
  }
}

void Mutacoes(const std::vector<std::u16string>& sementes, std::size_t por_semente,
              std::mt19937_64& aleatorio, const Receptor& receber) {
  for (const std::u16string& semente : sementes) {
    for (std::size_t i = 0; i < por_semente; ++i) {
      std::u16string t = semente;
      const std::size_t edicoes = 1 + Ate(3, aleatorio);
      for (std::size_t k = 0; k < edicoes; ++k) Mutar(t, aleatorio);
      receber("mutations", t);
    }
  }
}

void Geradas(std::size_t quantos, const std::vector<Campo>& campos, std::mt19937_64& aleatorio,
             const Receptor& receber) {
  Gerador gerador(campos, aleatorio);
  for (std::size_t i = 0; i < quantos; ++i) receber("generated", gerador.Objeto());
}

}  // namespace pareado
