// The JSON reader: RapidJSON's SAX reader straight over the UTF-16 parameter
// text, in the lenient prefix mode the mapping needs, and what it finds.
// Strings are read in place: a string's content is a view into the text, and
// only a string with escapes is decoded into storage of its own.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

#include "Texto.h"
#include "qvconsulta/interno/MapeamentoJson.h"

namespace qvconsulta::detalhe {
// RapidJSON checks its own state with assertions: should a text ever trip
// one, it is a failed parse, not an abort.
struct AssercaoJson {};
}  // namespace qvconsulta::detalhe

#define RAPIDJSON_ASSERT(x) \
  ((x) ? static_cast<void>(0) : throw ::qvconsulta::detalhe::AssercaoJson{})
#include <rapidjson/encodings.h>
#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qvconsulta::detalhe {
namespace {

// The value of a hexadecimal digit, 16 for any other code unit.
unsigned ValorHex(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return 16;
}

// A read-only stream over a view; its end reads as NUL, which is also where an
// embedded NUL ends the text for the reader.
//
// The reader runs in place (kParseInsituFlag) but never writes: a string's
// content starts where the stream stands after the opening quote
// (PutBegin), and Put only counts the code units the reader would write.
// Where that count equals the code units between the quotes, the string has
// no escapes and its content is the text itself.
class FluxoTexto {
 public:
  using Ch = char16_t;
  explicit FluxoTexto(std::u16string_view s)
      : inicio_(s.data()), p_(s.data()), fim_(s.data() + s.size()) {}
  Ch Peek() const { return p_ != fim_ ? *p_ : u'\0'; }
  Ch Take() { return p_ != fim_ ? *p_++ : u'\0'; }
  std::size_t Tell() const { return static_cast<std::size_t>(p_ - inicio_); }
  // Back to where a value started, for reading it again.
  void Voltar(std::size_t posicao) { p_ = inicio_ + posicao; }
  // The text from `posicao` to where the stream stands.
  std::u16string_view Desde(std::size_t posicao) const {
    return {inicio_ + posicao, static_cast<std::size_t>(p_ - inicio_) - posicao};
  }
  // Whether the stream stands at an escaped low surrogate, "\uDC00" to "\uDFFF".
  bool BaixaEscapada() const {
    if (fim_ - p_ < 6 || p_[0] != u'\\' || p_[1] != u'u') return false;
    unsigned ponto = 0;
    for (int i = 2; i < 6; ++i) {
      const unsigned digito = ValorHex(p_[i]);
      if (digito > 15) return false;
      ponto = ponto << 4 | digito;
    }
    return ponto >= 0xDC00 && ponto <= 0xDFFF;
  }
  // The reader hands this back as the string's content, which it only reads.
  Ch* PutBegin() {
    escritos_ = 0;
    return const_cast<Ch*>(p_);
  }
  void Put(Ch) { ++escritos_; }
  void Flush() {}
  std::size_t PutEnd(Ch*) const { return escritos_; }

  // Takes the code units of a string up to the next quote, backslash or
  // control character (or the end), as the reader would one by one.
  void PularSemEscapes() {
    const Ch* p = p_;
#if defined(__SSE2__)
    const __m128i aspas = _mm_set1_epi16(u'"');
    const __m128i barra = _mm_set1_epi16(u'\\');
    const __m128i controle = _mm_set1_epi16(0x1F);
    const __m128i zero = _mm_setzero_si128();
    for (; fim_ - p >= 8; p += 8) {
      const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      // A control character is one that saturates to 0 when 0x1F is taken from it.
      const __m128i parada =
          _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(s, aspas), _mm_cmpeq_epi16(s, barra)),
                       _mm_cmpeq_epi16(_mm_subs_epu16(s, controle), zero));
      const unsigned mascara = static_cast<unsigned>(_mm_movemask_epi8(parada));
      if (mascara != 0) {
        p += std::countr_zero(mascara) / 2;
        Avancar(p);
        return;
      }
    }
#endif
    while (p != fim_ && *p != u'"' && *p != u'\\' && *p >= 0x20) ++p;
    Avancar(p);
  }

  std::size_t Posicao(const Ch* p) const { return static_cast<std::size_t>(p - inicio_); }

  // Takes the blanks the reader skips between tokens, as it would one by one.
  void PularBrancos() {
    const Ch* p = p_;
    while (p != fim_ && (*p == u' ' || *p == u'\n' || *p == u'\r' || *p == u'\t')) ++p;
    p_ = p;
  }

 private:
  void Avancar(const Ch* p) {
    escritos_ += static_cast<std::size_t>(p - p_);
    p_ = p;
  }

  const Ch* inicio_;
  const Ch* p_;
  const Ch* fim_;
  std::size_t escritos_ = 0;
};

// The reader's stack through operator new, so that running out of memory
// throws std::bad_alloc like every other allocation of the library. The
// first block, enough for 32 levels of nesting, is the allocator's own, so a
// parameter text costs no allocation. Every block carries a header saying
// whose it is: the reader frees blocks through the static Free.
class AlocadorPilha {
 public:
  AlocadorPilha() = default;
  AlocadorPilha(const AlocadorPilha&) = delete;
  AlocadorPilha& operator=(const AlocadorPilha&) = delete;

  void* Malloc(std::size_t n) { return Realloc(nullptr, 0, n); }
  void* Realloc(void* antigo, std::size_t tamanho_antigo, std::size_t novo) {
    if (novo == 0) {
      Free(antigo);
      return nullptr;
    }
    void* p = nullptr;
    if (antigo == nullptr && novo <= kInicial) {
      p = Marcar(inicial_, false);
    } else {
      if (novo > std::numeric_limits<std::size_t>::max() - kCabecalho) throw std::bad_alloc();
      p = Marcar(static_cast<unsigned char*>(::operator new(kCabecalho + novo)), true);
    }
    if (antigo != nullptr) {
      std::memcpy(p, antigo, tamanho_antigo < novo ? tamanho_antigo : novo);
      Free(antigo);
    }
    return p;
  }
  static void Free(void* p) {
    if (p == nullptr) return;
    unsigned char* bloco = static_cast<unsigned char*>(p) - kCabecalho;
    if (bloco[0] != 0) ::operator delete(bloco);
  }

 private:
  // A header as long as the strictest alignment keeps the blocks aligned.
  static constexpr std::size_t kCabecalho = alignof(std::max_align_t);
  static constexpr std::size_t kInicial = 256;

  static void* Marcar(unsigned char* bloco, bool do_heap) {
    bloco[0] = do_heap ? 1 : 0;
    return bloco + kCabecalho;
  }

  alignas(std::max_align_t) unsigned char inicial_[kCabecalho + kInicial];
};

using Leitor =
    rapidjson::GenericReader<rapidjson::UTF16<char16_t>, rapidjson::UTF16<char16_t>, AlocadorPilha>;

// Lenient and as a prefix: the first complete value counts, comments and
// trailing commas are accepted; strings in place. The reader has two parsers
// of this one grammar. The iterative one, whose depth costs no native stack,
// is the reference: what it finds is what the mapping and the diagnosis
// report. The recursive one, faster, reads a text first as long as it nests
// no deeper than kProfundidadeRecursiva; where it finds the text whole, the
// two parsers deliver the same values, but they name some errors differently
// (a text that starts with "]"), so a text it finds deeper or in error is read
// again by the iterative one.
constexpr unsigned kModo = rapidjson::kParseStopWhenDoneFlag | rapidjson::kParseCommentsFlag |
                           rapidjson::kParseTrailingCommasFlag | rapidjson::kParseInsituFlag;
constexpr unsigned kModoIterativo = kModo | rapidjson::kParseIterativeFlag;
constexpr std::size_t kProfundidadeRecursiva = 16;

// Runs the reader; an assertion a text trips is a failed parse where the
// reader stood.
template <unsigned kFlags, class Manipulador>
rapidjson::ParseResult Analisar(Leitor& leitor, FluxoTexto& fluxo, Manipulador& manipulador) {
  rapidjson::ParseResult resultado;
  try {
    resultado = leitor.Parse<kFlags>(fluxo, manipulador);
  } catch (const AssercaoJson&) {
    resultado.Set(rapidjson::kParseErrorUnspecificSyntaxError, fluxo.Tell());
  }
  return resultado;
}

// The blanks and comments kModo makes the reader skip between tokens: space,
// tab, line feed, carriage return, /* ... */ and // to the line's end. A NUL
// ends the text.
std::size_t PularBrancosJson(std::u16string_view t, std::size_t p) {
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

// The content of a string the reader accepted, between its quotes, with its
// escapes decoded as the reader decodes them (\uXXXX gives that code unit, so
// an escaped surrogate pair gives its two), appended to `destino`, whose
// capacity must hold `bruto` more: the content's view stays valid while
// `destino` is appended to within it.
std::u16string_view Decodificar(std::u16string_view bruto, std::u16string& destino) {
  const std::size_t inicio = destino.size();
  destino.resize(inicio + bruto.size());
  char16_t* const primeiro = destino.data() + inicio;
  char16_t* d = primeiro;
  for (std::size_t i = 0; i < bruto.size(); ++i) {
    char16_t c = bruto[i];
    if (c == u'\\' && i + 1 < bruto.size()) {
      c = bruto[++i];
      switch (c) {
        case u'b': c = u'\b'; break;
        case u'f': c = u'\f'; break;
        case u'n': c = u'\n'; break;
        case u'r': c = u'\r'; break;
        case u't': c = u'\t'; break;
        case u'u':
          if (i + 4 < bruto.size()) {
            unsigned v = 0;
            for (std::size_t k = 1; k <= 4; ++k) v = v << 4 | ValorHex(bruto[i + k]);
            c = static_cast<char16_t>(v);
            i += 4;
          }
          break;
        default: break;
      }
    }
    *d++ = c;
  }
  const std::size_t n = static_cast<std::size_t>(d - primeiro);
  destino.resize(inicio + n);
  return {destino.data() + inicio, n};
}

// Whether the string the reader just delivered in place, `n` code units
// from `s` on, stands in the text without escapes: then the code units it
// counted are those between the quotes, where the stream now stands past the
// closing one.
bool SemEscapes(const FluxoTexto& fluxo, const char16_t* s, std::size_t n) {
  return fluxo.Tell() - 1 - fluxo.Posicao(s) == n;
}

// The raw content of a string whose value spans [inicio, fim) of the text.
std::u16string_view Bruto(std::u16string_view texto, std::size_t inicio, std::size_t fim) {
  return texto.substr(inicio + 1, fim - inicio - 2);
}

// A number the reader holds no value for, by its text, which the value's
// view keeps: a whole number beyond 64 bits, with its low 64 bits (those of
// its two's complement when negative), or one with a fraction or an exponent
// that no double holds, as infinity.
void PorTexto(std::u16string_view numero, ValorJson& v) {
  v.texto = numero;
  const bool negativo = numero.front() == u'-';
  if (numero.find_first_of(u".eE") != std::u16string_view::npos) {
    v.tipo = ValorJson::Tipo::Real;
    v.real = negativo ? -std::numeric_limits<double>::infinity()
                      : std::numeric_limits<double>::infinity();
    return;
  }
  // Modulo 2^64, as unsigned arithmetic wraps.
  std::uint64_t baixos = 0;
  for (const char16_t c : numero.substr(negativo ? 1 : 0)) baixos = baixos * 10 + (c - u'0');
  v.tipo = ValorJson::Tipo::Longo;
  v.natural = negativo ? 0 - baixos : baixos;
}

// Reads one scalar value: a string's content read again as JSON.
class ManipuladorEscalar {
 public:
  ValorJson valor;

  bool Null() { return Definir(ValorJson::Tipo::Nulo); }
  bool Bool(bool b) { return Definir(b ? ValorJson::Tipo::Verdadeiro : ValorJson::Tipo::Falso); }
  bool Int(int i) { return Int64(i); }
  bool Uint(unsigned u) { return Uint64(u); }
  bool Int64(std::int64_t i) {
    if (i >= 0) return Uint64(static_cast<std::uint64_t>(i));
    valor.inteiro = i;
    return Definir(ValorJson::Tipo::Inteiro);
  }
  bool Uint64(std::uint64_t u) {
    valor.natural = u;
    return Definir(ValorJson::Tipo::Natural);
  }
  bool Double(double) { return Definir(ValorJson::Tipo::Real); }
  bool RawNumber(const char16_t* s, rapidjson::SizeType n, bool) {
    PorTexto({s, n}, valor);
    return true;
  }
  bool String(const char16_t*, rapidjson::SizeType, bool) {
    return Definir(ValorJson::Tipo::Texto);
  }
  // An object or an array is no scalar, whatever it holds: the reading
  // stops there, nesting nothing.
  bool StartObject() { return false; }
  bool Key(const char16_t*, rapidjson::SizeType, bool) { return true; }
  bool EndObject(rapidjson::SizeType) { return true; }
  bool StartArray() { return false; }
  bool EndArray(rapidjson::SizeType) { return true; }

 private:
  bool Definir(ValorJson::Tipo t) {
    valor.tipo = t;
    return true;
  }
};

// Collects the root object's members into the slots of their fields; nested
// values are skipped by depth and kept only as "object" or "array". For the
// recursive parser (kIterativo false) it stops the reading at
// kProfundidadeRecursiva levels (Fundo()). With kAnotar it also keeps what
// the diagnosis asks for: the unknown members, and the members a later one
// replaced; without it, the composition's reading, that code is not there.
template <bool kIterativo, bool kAnotar>
class ManipuladorRaiz {
 public:
  ManipuladorRaiz(std::u16string_view texto, LeituraJson& leitura, const FluxoTexto& fluxo)
      : texto_(texto), l_(leitura), fluxo_(fluxo) {}

  // Where each value starts: a literal and a number end where the stream
  // stands, a string or a bracket starts there or at the quote.
  bool Null() { return Literal(ValorJson::Tipo::Nulo, RaizParametros::Nulo, 4); }
  bool Bool(bool b) {
    return b ? Literal(ValorJson::Tipo::Verdadeiro, RaizParametros::Booleano, 4)
             : Literal(ValorJson::Tipo::Falso, RaizParametros::Booleano, 5);
  }
  bool Int(int i) { return Int64(i); }
  bool Uint(unsigned u) { return Uint64(u); }
  bool Int64(std::int64_t i) {
    if (i >= 0) return Uint64(static_cast<std::uint64_t>(i));
    if (ValorJson* v = Numero(ValorJson::Tipo::Inteiro)) v->inteiro = i;
    return true;
  }
  bool Uint64(std::uint64_t u) {
    if (ValorJson* v = Numero(ValorJson::Tipo::Natural)) v->natural = u;
    return true;
  }
  bool Double(double d) {
    if (ValorJson* v = Numero(ValorJson::Tipo::Real)) v->real = d;
    return true;
  }
  bool RawNumber(const char16_t* s, rapidjson::SizeType n, bool) {
    if (ValorJson* v = Numero(ValorJson::Tipo::Real)) PorTexto({s, n}, *v);
    return true;
  }
  // A string with escapes is decoded once the text is known to be complete
  // (Decodificar).
  bool String(const char16_t* s, rapidjson::SizeType n, bool) {
    const std::size_t inicio = fluxo_.Posicao(s) - 1;
    ValorJson* v = Atual(ValorJson::Tipo::Texto, RaizParametros::Texto, inicio, fluxo_.Tell());
    if (v == nullptr) return true;
    const std::uint32_t bit = std::uint32_t{1} << campo_;
    if (SemEscapes(fluxo_, s, n)) {
      v->texto = texto_.substr(inicio + 1, n);
      escapados_ &= ~bit;
    } else {
      escapados_ |= bit;
    }
    return true;
  }
  bool StartObject() { return Abrir(ValorJson::Tipo::Objeto, RaizParametros::Objeto); }
  bool StartArray() { return Abrir(ValorJson::Tipo::Lista, RaizParametros::Lista); }
  bool EndObject(rapidjson::SizeType) { return Fechar(u'}'); }
  bool EndArray(rapidjson::SizeType) { return Fechar(u']'); }

  // The text nests deeper than the recursive parser reads.
  bool Fundo() const { return fundo_; }
  bool Key(const char16_t* s, rapidjson::SizeType n, bool) {
    if (profundidade_ != 1) return true;
    std::u16string_view nome(s, n);
    if (!SemEscapes(fluxo_, s, n)) {
      const std::u16string_view bruto(s, fluxo_.Tell() - 1 - fluxo_.Posicao(s));
      nome_.clear();
      nome_.reserve(bruto.size());
      nome = Decodificar(bruto, nome_);
    }
    campo_ = IndiceCampo(nome);
    nome_em_ = fluxo_.Posicao(s) - 1;
    if (campo_ < 0) {
      if constexpr (kAnotar) {
        l_.desconhecidos.emplace_back(nome);
        l_.desconhecidos_em.push_back(nome_em_);
        l_.desconhecidos_fim.push_back(nome_em_);
      }
    } else {
      ultimo_ = campo_;
    }
    return true;
  }

  // Decodes the strings with escapes among the members, into the reading's
  // own storage, reserved once for all of them.
  void DecodificarEscapados() {
    std::size_t total = 0;
    for (std::size_t i = 0; i < kNumeroCampos; ++i) {
      const ValorJson& v = l_.membros[i];
      if ((escapados_ >> i & 1) != 0) total += v.fim - v.inicio - 2;
    }
    if (total == 0) return;
    l_.proprio.reserve(total);
    for (std::size_t i = 0; i < kNumeroCampos; ++i) {
      ValorJson& v = l_.membros[i];
      if ((escapados_ >> i & 1) != 0)
        v.texto = Decodificar(Bruto(texto_, v.inicio, v.fim), l_.proprio);
    }
  }

 private:
  // The field named `nome`, or -1. Parameter texts mostly give the fields in
  // their order, so the one after the last found is tried first.
  int IndiceCampo(std::u16string_view nome) const {
    const std::size_t seguinte = static_cast<std::size_t>(ultimo_) + 1;
    if (seguinte < kNumeroCampos && Igual(kNomesCampos[seguinte], nome)) {
      return static_cast<int>(seguinte);
    }
    for (std::size_t i = 0; i < kNumeroCampos; ++i) {
      if (Igual(kNomesCampos[i], nome)) return static_cast<int>(i);
    }
    return -1;
  }
  // Eight bytes at a time, the first and the last words overlapping for a
  // name of up to 32 code units (every field's): char_traits<char16_t>
  // compares one code unit at a time, and the library's memcmp is a call.
  static bool Igual(std::u16string_view a, std::u16string_view b) {
    const std::size_t n = a.size();
    if (n != b.size()) return false;
    if (n < 4 || n > 32) return std::memcmp(a.data(), b.data(), n * sizeof(char16_t)) == 0;
    auto palavra = [](const char16_t* p) {
      std::uint64_t w;
      std::memcpy(&w, p, sizeof w);
      return w;
    };
    auto diferem = [&](std::size_t i) { return palavra(a.data() + i) ^ palavra(b.data() + i); };
    std::uint64_t d = diferem(0) | diferem(n - 4);
    if (n > 8) d |= diferem(4) | diferem(n - 8);
    if (n > 16) d |= diferem(8) | diferem(12) | diferem(n - 12) | diferem(n - 16);
    return d == 0;
  }

  // The slot the value just read goes to, or null when it goes nowhere.
  ValorJson* Atual(ValorJson::Tipo tipo, RaizParametros raiz, std::size_t inicio, std::size_t fim) {
    if (profundidade_ == 0) {
      l_.raiz = raiz;
      return nullptr;
    }
    if (profundidade_ != 1) return nullptr;
    if (campo_ < 0) {
      // An unknown member's value; in a root array, an item.
      if (kAnotar && l_.raiz == RaizParametros::Objeto) l_.desconhecidos_fim.back() = fim;
      return nullptr;
    }
    // A member given twice: the last one counts. The slot is set field by
    // field, keeping the storage of its own text.
    ValorJson& v = l_.membros[static_cast<std::size_t>(campo_)];
    if (kAnotar && v.tipo != ValorJson::Tipo::Ausente) {
      l_.repetidos.push_back({static_cast<std::size_t>(campo_), v.nome, v.fim});
    }
    v.tipo = tipo;
    v.inteiro = 0;
    v.natural = 0;
    v.real = 0;
    v.texto = {};
    escapados_ &= ~(std::uint32_t{1} << campo_);
    v.inicio = inicio;
    v.fim = fim;
    v.nome = nome_em_;
    return &v;
  }
  bool Literal(ValorJson::Tipo tipo, RaizParametros raiz, std::size_t comprimento) {
    Atual(tipo, raiz, fluxo_.Tell() - comprimento, fluxo_.Tell());
    return true;
  }
  // A number starts after the last code unit before it that no number holds
  // (a blank, a colon, the end of a comment).
  ValorJson* Numero(ValorJson::Tipo tipo) {
    const std::size_t fim = fluxo_.Tell();
    std::size_t inicio = fim;
    if (profundidade_ == 1 && campo_ >= 0) {
      while (inicio > 0 && EmNumero(texto_[inicio - 1])) --inicio;
    }
    return Atual(tipo, RaizParametros::Numero, inicio, fim);
  }
  static bool EmNumero(char16_t c) {
    return (c >= u'0' && c <= u'9') || c == u'-' || c == u'+' || c == u'.' || c == u'e' ||
           c == u'E';
  }
  // The iterative parser calls these before it takes the bracket. The
  // recursive one takes the opening bracket first, and the closing one first
  // but after a trailing comma: then what stands before the stream is the
  // comma or a blank or comment, never the bracket.
  bool Abrir(ValorJson::Tipo tipo, RaizParametros raiz) {
    if (!kIterativo && profundidade_ == kProfundidadeRecursiva) {
      fundo_ = true;
      return false;
    }
    const std::size_t inicio = kIterativo ? fluxo_.Tell() : fluxo_.Tell() - 1;
    if (ValorJson* v = Atual(tipo, raiz, inicio, inicio)) aberto_ = v;
    if (kAnotar && profundidade_ == 1) {
      desconhecido_aberto_ = campo_ < 0 && l_.raiz == RaizParametros::Objeto;
    }
    ++profundidade_;
    return true;
  }
  bool Fechar(char16_t fecho) {
    --profundidade_;
    if (profundidade_ == 1 && (aberto_ != nullptr || (kAnotar && desconhecido_aberto_))) {
      const std::size_t p = fluxo_.Tell();
      const std::size_t fim = !kIterativo && texto_[p - 1] == fecho ? p : p + 1;
      (aberto_ != nullptr ? aberto_->fim : l_.desconhecidos_fim.back()) = fim;
      aberto_ = nullptr;
      desconhecido_aberto_ = false;
    }
    return true;
  }

  std::u16string_view texto_;
  LeituraJson& l_;
  const FluxoTexto& fluxo_;
  std::size_t profundidade_ = 0;
  int campo_ = -1;
  std::size_t nome_em_ = 0;  // where the member's name of campo_ stands
  int ultimo_ = -1;
  ValorJson* aberto_ = nullptr;
  bool desconhecido_aberto_ = false;  // the value open at depth 1 is an unknown member's
  std::uint32_t escapados_ = 0;       // by field: its member is a string with escapes
  bool fundo_ = false;
  std::u16string nome_;  // a name with escapes, decoded
  static_assert(kNumeroCampos <= 32, "a bit for each field");
};

// One number as the reader reads it, handed on to the handler `M`: a whole
// number of 64 bits as it comes, and a double where the number has a
// fraction or an exponent and the double is finite. The reader gives a whole
// number beyond 64 bits as a double and one beyond the double's range as
// infinity: those go on by their text (RawNumber). `inicio` is where the
// number starts in the stream's text.
template <class M>
class NumeroLido {
 public:
  NumeroLido(M& manipulador, const FluxoTexto& fluxo, std::size_t inicio)
      : m_(manipulador), fluxo_(fluxo), inicio_(inicio) {}

  bool Int(int i) { return m_.Int(i); }
  bool Uint(unsigned u) { return m_.Uint(u); }
  bool Int64(std::int64_t i) { return m_.Int64(i); }
  bool Uint64(std::uint64_t u) { return m_.Uint64(u); }
  bool Double(double d) {
    const std::u16string_view numero = fluxo_.Desde(inicio_);
    if (std::isfinite(d) && numero.find_first_of(u".eE") != std::u16string_view::npos) {
      return m_.Double(d);
    }
    return m_.RawNumber(numero.data(), static_cast<rapidjson::SizeType>(numero.size()), false);
  }
  // The reader's ParseNumber names it, for a mode the parameter reader does
  // not use (numbers as strings).
  bool RawNumber(const char16_t* s, rapidjson::SizeType n, bool copiar) {
    return m_.RawNumber(s, n, copiar);
  }

 private:
  M& m_;
  const FluxoTexto& fluxo_;
  std::size_t inicio_;
};

bool EhDigito(char16_t c) { return c >= u'0' && c <= u'9'; }

// The number at `inicio` that the reader gave up on as too large for a
// double, read again to its end by JSON's grammar, with the reader's errors
// for a fraction or an exponent without digits, and handed to `manipulador`
// by its text: what the reader's parse results in.
template <class M>
rapidjson::ParseResult LerNumeroExtenso(FluxoTexto& fluxo, M& manipulador, std::size_t inicio) {
  fluxo.Voltar(inicio);
  auto digitos = [&fluxo] {
    while (EhDigito(fluxo.Peek())) fluxo.Take();
  };
  if (fluxo.Peek() == u'-') fluxo.Take();
  if (fluxo.Peek() == u'0') {
    fluxo.Take();
  } else {
    digitos();
  }
  if (fluxo.Peek() == u'.') {
    fluxo.Take();
    if (!EhDigito(fluxo.Peek())) return {rapidjson::kParseErrorNumberMissFraction, fluxo.Tell()};
    digitos();
  }
  if (fluxo.Peek() == u'e' || fluxo.Peek() == u'E') {
    fluxo.Take();
    if (fluxo.Peek() == u'+' || fluxo.Peek() == u'-') fluxo.Take();
    if (!EhDigito(fluxo.Peek())) return {rapidjson::kParseErrorNumberMissExponent, fluxo.Tell()};
    digitos();
  }
  const std::u16string_view numero = fluxo.Desde(inicio);
  if (!manipulador.RawNumber(numero.data(), static_cast<rapidjson::SizeType>(numero.size()),
                             false)) {
    return {rapidjson::kParseErrorTermination, inicio};
  }
  return {};
}

}  // namespace
}  // namespace qvconsulta::detalhe

#include "GanchosJson.h"

namespace qvconsulta::detalhe {
namespace {

// One reading with one of the parsers; false when the recursive one finds
// the text nests too deep for it or in error (`leitura` then holds a part of
// it).
template <bool kIterativo, bool kAnotar>
bool Ler(std::u16string_view texto, LeituraJson& leitura) {
  AlocadorPilha alocador;
  Leitor leitor(&alocador);
  FluxoTexto fluxo(texto);
  ManipuladorRaiz<kIterativo, kAnotar> raiz(texto, leitura, fluxo);
  const rapidjson::ParseResult resultado =
      Analisar < kIterativo ? kModoIterativo : kModo > (leitor, fluxo, raiz);
  if (!kIterativo && (raiz.Fundo() || resultado.IsError())) return false;
  if (resultado.IsError()) {
    // Members seen before the text turned out incomplete do not count.
    leitura = LeituraJson{};
    leitura.posicao_erro = resultado.Offset();
    leitura.motivo_erro = rapidjson::GetParseError_En(resultado.Code());
    leitura.resto = texto.size();
    return true;
  }
  raiz.DecodificarEscapados();
  leitura.consumido = fluxo.Tell();
  leitura.resto = PularBrancosJson(texto, leitura.consumido);
  return true;
}

template <bool kAnotar>
void LerCom(std::u16string_view texto, LeituraJson& leitura) {
  if (Ler<false, kAnotar>(texto, leitura)) return;
  leitura = LeituraJson{};
  Ler<true, kAnotar>(texto, leitura);
}

}  // namespace

void LerJson(std::u16string_view texto, bool anotar_desconhecidos, LeituraJson& leitura) {
  // The reader counts a string's length in 32 bits: in a longer text it could
  // report a wrong one.
  if (texto.size() > std::numeric_limits<rapidjson::SizeType>::max()) throw ETextoLongo();
  if (anotar_desconhecidos) {
    LerCom<true>(texto, leitura);
  } else {
    LerCom<false>(texto, leitura);
  }
}

ValorJson LerEscalar(std::u16string_view conteudo) {
  AlocadorPilha alocador;
  Leitor leitor(&alocador);
  FluxoTexto fluxo(conteudo);
  ManipuladorEscalar escalar;
  if (Analisar<kModo>(leitor, fluxo, escalar).IsError()) return {};
  switch (escalar.valor.tipo) {
    case ValorJson::Tipo::Falso:
    case ValorJson::Tipo::Verdadeiro:
    case ValorJson::Tipo::Inteiro:
    case ValorJson::Tipo::Natural:
    case ValorJson::Tipo::Longo:
    case ValorJson::Tipo::Real: return escalar.valor;
    case ValorJson::Tipo::Ausente:
    case ValorJson::Tipo::Nulo:
    case ValorJson::Tipo::Texto:
    case ValorJson::Tipo::Objeto:
    case ValorJson::Tipo::Lista: break;
  }
  return {};
}

}  // namespace qvconsulta::detalhe
