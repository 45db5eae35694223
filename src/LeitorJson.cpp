// The JSON reader: RapidJSON's SAX reader straight over the UTF-16 parameter
// text, in the lenient prefix mode the mapping needs, and what it finds.
// Strings are read in place: a string's content is a view into the text, and
// only a string with escapes is decoded into storage of its own.
#include <array>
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
  static constexpr std::array<std::uint8_t, 128> kValores = [] {
    std::array<std::uint8_t, 128> v{};
    for (std::size_t i = 0; i < v.size(); ++i) {
      v[i] = i >= '0' && i <= '9'   ? static_cast<std::uint8_t>(i - '0')
             : i >= 'a' && i <= 'f' ? static_cast<std::uint8_t>(i - 'a' + 10)
             : i >= 'A' && i <= 'F' ? static_cast<std::uint8_t>(i - 'A' + 10)
                                    : 16;
    }
    return v;
  }();
  return c < kValores.size() ? kValores[c] : 16;
}

// The four hexadecimal digits from `p` as one code unit; above 0xFFFF when
// one of them is none.
unsigned Hex4(const char16_t* p) {
  const unsigned d[4] = {ValorHex(p[0]), ValorHex(p[1]), ValorHex(p[2]), ValorHex(p[3])};
  return (d[0] | d[1] | d[2] | d[3]) > 15 ? 0x10000 : d[0] << 12 | d[1] << 8 | d[2] << 4 | d[3];
}

bool EhDigito(char16_t c) { return c >= u'0' && c <= u'9'; }

// The first code unit from `p` on that ends a string's run of plain code
// units: a quote, a backslash or a control character; `fim` when none does.
// Where the build has SSE2, sixteen code units at a time: the first sixteen
// exactly, then packed into bytes by saturation. Packed so, a quote, a
// backslash and a control character keep their values, and no other code
// unit takes one of them but those from 0x8000 on, which become 0: such a
// code unit stops the packed steps early, and exact steps of eight go on.
[[gnu::always_inline]] inline const char16_t* AteParada(const char16_t* p, const char16_t* fim) {
#if defined(__SSE2__)
  const __m128i aspas = _mm_set1_epi16(u'"');
  const __m128i barra = _mm_set1_epi16(u'\\');
  const __m128i controle = _mm_set1_epi16(0x1F);
  const __m128i zero = _mm_setzero_si128();
  auto parada = [&](const char16_t* q) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
    // A control character is one that saturates to 0 when 0x1F is taken from it.
    const __m128i v =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(s, aspas), _mm_cmpeq_epi16(s, barra)),
                     _mm_cmpeq_epi16(_mm_subs_epu16(s, controle), zero));
    return static_cast<unsigned>(_mm_movemask_epi8(v));
  };
  if (fim - p >= 16) {
    if (const unsigned m = parada(p) | parada(p + 8) << 16; m != 0) {
      return p + std::countr_zero(m) / 2;
    }
    p += 16;
    const __m128i aspas8 = _mm_set1_epi8('"');
    const __m128i barra8 = _mm_set1_epi8('\\');
    const __m128i controle8 = _mm_set1_epi8(0x1F);
    for (; fim - p >= 16; p += 16) {
      const __m128i b = _mm_packus_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
                                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8)));
      const __m128i v =
          _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(b, aspas8), _mm_cmpeq_epi8(b, barra8)),
                       _mm_cmpeq_epi8(_mm_max_epu8(b, controle8), controle8));
      if (_mm_movemask_epi8(v) != 0) break;
    }
  }
  for (; fim - p >= 8; p += 8) {
    if (const unsigned m = parada(p); m != 0) return p + std::countr_zero(m) / 2;
  }
#endif
  while (p != fim && *p != u'"' && *p != u'\\' && *p >= 0x20) ++p;
  return p;
}

// Past the blanks the reader skips between tokens (comments aside).
const char16_t* AposBrancos(const char16_t* p, const char16_t* fim) {
  while (p != fim && (*p == u' ' || *p == u'\n' || *p == u'\r' || *p == u'\t')) ++p;
  return p;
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
    const unsigned ponto = Hex4(p_ + 2);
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
  void PularSemEscapes() { Avancar(AteParada(p_, fim_)); }

  std::size_t Posicao(const Ch* p) const { return static_cast<std::size_t>(p - inicio_); }

  // Takes the blanks the reader skips between tokens, as it would one by one.
  void PularBrancos() { p_ = AposBrancos(p_, fim_); }

  // For the flat pass, which reads the text itself and stands the stream
  // where the reader would stand before each call of the handler.
  const Ch* Ponteiro() const { return p_; }
  const Ch* Fim() const { return fim_; }
  void Ir(const Ch* p) { p_ = p; }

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
// an escaped surrogate pair gives its two), written from `destino` on, room
// for `bruto`'s length; returns the code units written.
std::size_t Decodificar(std::u16string_view bruto, char16_t* destino) {
  char16_t* d = destino;
  const char16_t* p = bruto.data();
  const char16_t* const fim = p + bruto.size();
  while (p != fim) {
    // A run without escapes as it stands (the reader let no quote or
    // control character through).
    const char16_t* barra = p;
    while (barra != fim && *barra != u'\\') ++barra;
    std::memcpy(d, p, static_cast<std::size_t>(barra - p) * sizeof(char16_t));
    d += barra - p;
    p = barra;
    if (p == fim) break;
    if (fim - p < 2) {
      *d++ = *p++;
      break;
    }
    char16_t c = p[1];
    p += 2;
    switch (c) {
      case u'b': c = u'\b'; break;
      case u'f': c = u'\f'; break;
      case u'n': c = u'\n'; break;
      case u'r': c = u'\r'; break;
      case u't': c = u'\t'; break;
      case u'u':
        if (fim - p >= 4) {
          c = static_cast<char16_t>(Hex4(p));
          p += 4;
        }
        break;
      default: break;
    }
    *d++ = c;
  }
  return static_cast<std::size_t>(d - destino);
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
    InteiroEm(i, InicioNumero(), fluxo_.Tell());
    return true;
  }
  bool Uint64(std::uint64_t u) {
    NaturalEm(u, InicioNumero(), fluxo_.Tell());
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
  bool String(const char16_t* s, rapidjson::SizeType n, bool) {
    TextoEm(fluxo_.Posicao(s) - 1, fluxo_.Tell(), !SemEscapes(fluxo_, s, n));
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
      nome_.resize(bruto.size());
      nome = {nome_.data(), Decodificar(bruto, nome_.data())};
    }
    Nome(IndiceCampo(nome), nome, fluxo_.Posicao(s) - 1);
    return true;
  }

  // What the calls above do, from the places in the text that the flat pass
  // knows, for the members of the root object: a member's name, field
  // `campo` (-1: none) and standing at `em`; then its value, from `inicio`
  // to `fim`. The root object's other calls are the reader's.
  void Nome(int campo, std::u16string_view nome, std::size_t em) {
    campo_ = campo;
    nome_em_ = em;
    if (campo_ < 0) {
      if constexpr (kAnotar) {
        l_.desconhecidos.emplace_back(nome);
        l_.desconhecidos_em.push_back(nome_em_);
        l_.desconhecidos_fim.push_back(nome_em_);
      }
    } else {
      ultimo_ = campo_;
    }
  }
  // A string with escapes is decoded once the text is known to be complete
  // (Decodificar).
  void TextoEm(std::size_t inicio, std::size_t fim, bool escapes) {
    ValorJson* v = Atual(ValorJson::Tipo::Texto, RaizParametros::Texto, inicio, fim);
    if (v == nullptr) return;
    const std::uint32_t bit = std::uint32_t{1} << campo_;
    if (escapes) {
      escapados_ |= bit;
    } else {
      v->texto = texto_.substr(inicio + 1, fim - inicio - 2);
      escapados_ &= ~bit;
    }
  }
  void InteiroEm(std::int64_t i, std::size_t inicio, std::size_t fim) {
    if (i >= 0) {
      NaturalEm(static_cast<std::uint64_t>(i), inicio, fim);
    } else if (ValorJson* v =
                   Atual(ValorJson::Tipo::Inteiro, RaizParametros::Numero, inicio, fim)) {
      v->inteiro = i;
    }
  }
  void NaturalEm(std::uint64_t u, std::size_t inicio, std::size_t fim) {
    if (ValorJson* v = Atual(ValorJson::Tipo::Natural, RaizParametros::Numero, inicio, fim)) {
      v->natural = u;
    }
  }
  // The field whose name is the next in the table after the last member's
  // and stands in full at `s`, followed by its closing quote; -1 otherwise.
  int Seguinte(const char16_t* s, const char16_t* fim) const {
    const std::size_t seguinte = static_cast<std::size_t>(ultimo_) + 1;
    if (seguinte >= kNumeroCampos) return -1;
    const std::u16string_view nome = kNomesCampos[seguinte];
    if (static_cast<std::size_t>(fim - s) <= nome.size() || s[nome.size()] != u'"' ||
        !Igual(nome, {s, nome.size()})) {
      return -1;
    }
    return static_cast<int>(seguinte);
  }

  // Decodes the strings with escapes among the members, one after the other,
  // into the reading's own storage: the room it has, when they fit, else
  // a block of their raw length.
  void DecodificarEscapados() {
    if (escapados_ == 0) return;
    std::size_t total = 0;
    for (std::size_t i = 0; i < kNumeroCampos; ++i) {
      const ValorJson& v = l_.membros[i];
      if ((escapados_ >> i & 1) != 0) total += v.fim - v.inicio - 2;
    }
    char16_t* d = l_.curto.data();
    if (total > l_.curto.size()) {
      l_.proprio.resize(total);
      d = l_.proprio.data();
    }
    for (std::size_t i = 0; i < kNumeroCampos; ++i) {
      ValorJson& v = l_.membros[i];
      if ((escapados_ >> i & 1) != 0) {
        const std::size_t n = Decodificar(Bruto(texto_, v.inicio, v.fim), d);
        v.texto = {d, n};
        d += n;
      }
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
  [[gnu::always_inline]] static bool Igual(std::u16string_view a, std::u16string_view b) {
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
  // A number ends where the stream stands, and starts after the last code
  // unit before it that no number holds (a blank, a colon, the end of a
  // comment).
  std::size_t InicioNumero() const {
    std::size_t inicio = fluxo_.Tell();
    if (profundidade_ == 1 && campo_ >= 0) {
      while (inicio > 0 && EmNumero(texto_[inicio - 1])) --inicio;
    }
    return inicio;
  }
  ValorJson* Numero(ValorJson::Tipo tipo) {
    return Atual(tipo, RaizParametros::Numero, InicioNumero(), fluxo_.Tell());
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

// The flat pass: the texts hosts send read straight, without RapidJSON. It
// takes a root object whose members' values are strings, booleans, null and
// whole numbers of up to 18 digits, with blanks and comments between the
// tokens and a trailing comma, and drives the root handler with the calls
// the recursive parser makes, each with the stream where the parser would
// stand: the handler finds what it would find under RapidJSON. A string's
// escapes are checked on a side path entered at its first backslash, and
// counted as the reader counts them (an escape \uXXXX one code unit, so
// that a pair is two); the handler decodes them as ever. At anything else
// (a nested value, a fraction or an exponent, a longer number, a NUL, a
// control character in a string, an error of any kind) it gives up at once
// and returns false, the handler part way through: the text is then read by
// RapidJSON from the start, the reference for what the flat pass does not
// take.
class LeitorPlano {
 public:
  explicit LeitorPlano(FluxoTexto& fluxo) : fluxo_(fluxo), fim_(fluxo.Fim()) {}

  template <class Manipulador>
  bool Ler(Manipulador& m) {
    const char16_t* p = Brancos(fluxo_.Ponteiro());
    if (p == nullptr || p == fim_ || *p != u'{') return false;
    fluxo_.Ir(++p);
    m.StartObject();
    p = Brancos(p);
    if (p == nullptr || p == fim_) return false;
    if (*p != u'}') {
      for (;;) {
        if (*p != u'"' || (p = Nome(p, m)) == nullptr) return false;
        p = Brancos(p);
        if (p == nullptr || p == fim_ || *p != u':') return false;
        p = Brancos(p + 1);
        if (p == nullptr || (p = Valor(p, m)) == nullptr) return false;
        p = Brancos(p);
        if (p == nullptr || p == fim_) return false;
        if (*p == u'}') break;
        if (*p != u',') return false;
        p = Brancos(p + 1);
        if (p == nullptr || p == fim_) return false;
        if (*p == u'}') break;
      }
    }
    fluxo_.Ir(p + 1);
    m.EndObject(0);
    return true;
  }

 private:
  // Past the blanks and comments from `p`; null at a comment the reader
  // refuses, or one that holds a NUL (which ends the text for the reader).
  // Mostly there are none: a code unit above the blanks that opens no
  // comment is looked at inline.
  [[gnu::always_inline]] const char16_t* Brancos(const char16_t* p) const {
    if (p != fim_ && *p > u' ' && *p != u'/') return p;
    p = AposBrancos(p, fim_);
    return p == fim_ || *p != u'/' ? p : Comentarios(p);
  }
  const char16_t* Comentarios(const char16_t* p) const {
    while (p != fim_ && *p == u'/') {
      if (fim_ - p < 2 || (p[1] != u'*' && p[1] != u'/')) return nullptr;
      const bool bloco = p[1] == u'*';
      const char16_t* f = p + 2;
      while (f != fim_ &&
             (bloco ? !(f[0] == u'*' && f + 1 != fim_ && f[1] == u'/') : *f != u'\n')) {
        if (*f == u'\0') return nullptr;
        ++f;
      }
      if (f == fim_) {
        if (bloco) return nullptr;
        return f;
      }
      p = AposBrancos(f + (bloco ? 2 : 1), fim_);
    }
    return p;
  }

  // A member's name from its opening quote `p`, to past its closing one.
  // The next field's name, as texts mostly give them, is known without a
  // search.
  template <class Manipulador>
  const char16_t* Nome(const char16_t* p, Manipulador& m) {
    const char16_t* s = p + 1;
    if (const int seguinte = m.Seguinte(s, fim_); seguinte >= 0) {
      const std::u16string_view nome = kNomesCampos[static_cast<std::size_t>(seguinte)];
      m.Nome(seguinte, nome, fluxo_.Posicao(p));
      return s + nome.size() + 1;
    }
    std::size_t n = 0;
    bool escapes = false;
    if ((p = Texto(s, n, escapes)) == nullptr) return nullptr;
    fluxo_.Ir(p);
    m.Key(s, static_cast<rapidjson::SizeType>(n), false);
    return p;
  }

  // A string's content from `s`, past its opening quote, to past its
  // closing one; `n`, the code units the reader would count, and whether it
  // has escapes. Null where the reader would refuse it or stop the text.
  [[gnu::always_inline]] const char16_t* Texto(const char16_t* s, std::size_t& n,
                                               bool& escapes) const {
    const char16_t* p = AteParada(s, fim_);
    if (p != fim_ && *p == u'"') {
      n = static_cast<std::size_t>(p - s);
      escapes = false;
      return p + 1;
    }
    return ComEscapes(s, p, n, escapes);
  }
  // The same, past `p`, the first code unit of the content that stops the
  // run of plain ones.
  const char16_t* ComEscapes(const char16_t* s, const char16_t* p, std::size_t& n,
                             bool& escapes) const {
    std::size_t alem = 0;  // code units the escapes take beyond the one each gives
    for (;;) {
      if (p == fim_) return nullptr;
      if (*p == u'"') break;
      if (*p != u'\\' || fim_ - p < 2) return nullptr;
      switch (p[1]) {
        case u'"':
        case u'\\':
        case u'/':
        case u'b':
        case u'f':
        case u'n':
        case u'r':
        case u't':
          p += 2;
          alem += 1;
          break;
        case u'u':
          if (fim_ - p < 6 || Hex4(p + 2) > 0xFFFF) return nullptr;
          p += 6;
          alem += 5;
          break;
        default: return nullptr;
      }
      // Escapes come in runs, where a text writes its characters so.
      if (p == fim_ || *p != u'\\') p = AteParada(p, fim_);
    }
    n = static_cast<std::size_t>(p - s) - alem;
    escapes = alem != 0;
    return p + 1;
  }

  // Whether the literal `l` stands at `p`.
  template <std::size_t N>
  bool Em(const char16_t* p, const char16_t (&l)[N]) const {
    return static_cast<std::size_t>(fim_ - p) >= N - 1 &&
           std::memcmp(p, l, (N - 1) * sizeof(char16_t)) == 0;
  }

  // A member's value from `p`, to past it.
  template <class Manipulador>
  const char16_t* Valor(const char16_t* p, Manipulador& m) {
    if (p == fim_) return nullptr;
    switch (*p) {
      case u'"': {
        std::size_t n = 0;
        bool escapes = false;
        const char16_t* q = Texto(p + 1, n, escapes);
        if (q == nullptr) return nullptr;
        m.TextoEm(fluxo_.Posicao(p), fluxo_.Posicao(q), escapes);
        return q;
      }
      case u't':
        if (!Em(p, u"true")) return nullptr;
        fluxo_.Ir(p + 4);
        m.Bool(true);
        return p + 4;
      case u'f':
        if (!Em(p, u"false")) return nullptr;
        fluxo_.Ir(p + 5);
        m.Bool(false);
        return p + 5;
      case u'n':
        if (!Em(p, u"null")) return nullptr;
        fluxo_.Ir(p + 4);
        m.Null();
        return p + 4;
      default: break;
    }
    // A whole number: a leading zero stands alone, as in the grammar (what
    // follows it then is no separator, and the text goes to RapidJSON).
    const bool negativo = *p == u'-';
    const char16_t* const digitos = p + (negativo ? 1 : 0);
    const char16_t* q = digitos;
    std::uint64_t valor = 0;
    if (q != fim_ && *q == u'0') {
      ++q;
    } else {
      while (q != fim_ && EhDigito(*q) && q - digitos < 19) valor = valor * 10 + (*q++ - u'0');
    }
    if (q == digitos || q - digitos > 18) return nullptr;
    if (q != fim_ && (EhDigito(*q) || *q == u'.' || *q == u'e' || *q == u'E')) return nullptr;
    if (negativo) {
      m.InteiroEm(-static_cast<std::int64_t>(valor), fluxo_.Posicao(p), fluxo_.Posicao(q));
    } else {
      m.NaturalEm(valor, fluxo_.Posicao(p), fluxo_.Posicao(q));
    }
    return q;
  }

  FluxoTexto& fluxo_;
  const char16_t* const fim_;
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

// A reading the handler completed: its strings with escapes decoded, and
// where the first value ends and what follows it starts.
template <class Raiz>
void FecharLeitura(std::u16string_view texto, const FluxoTexto& fluxo, Raiz& raiz,
                   LeituraJson& leitura) {
  raiz.DecodificarEscapados();
  leitura.consumido = fluxo.Tell();
  leitura.resto = PularBrancosJson(texto, leitura.consumido);
}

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
  FecharLeitura(texto, fluxo, raiz, leitura);
  return true;
}

// The reading of the flat pass; false when it gives up (`leitura` then
// holds a part of it).
template <bool kAnotar>
bool LerPlano(std::u16string_view texto, LeituraJson& leitura) {
  FluxoTexto fluxo(texto);
  ManipuladorRaiz<false, kAnotar> raiz(texto, leitura, fluxo);
  if (!LeitorPlano(fluxo).Ler(raiz)) return false;
  FecharLeitura(texto, fluxo, raiz, leitura);
  return true;
}

// The reader counts a string's length in 32 bits: in a longer text it could
// report a wrong one.
void VerificarComprimento(std::u16string_view texto) {
  if (texto.size() > std::numeric_limits<rapidjson::SizeType>::max()) throw ETextoLongo();
}

template <bool kAnotar>
void LerCom(std::u16string_view texto, LeituraJson& leitura, CaminhoJson caminho) {
  if (caminho == CaminhoJson::Plano) {
    if (LerPlano<kAnotar>(texto, leitura)) return;
    leitura = LeituraJson{};
  }
  if (Ler<false, kAnotar>(texto, leitura)) return;
  leitura = LeituraJson{};
  Ler<true, kAnotar>(texto, leitura);
}

}  // namespace

void LerJson(std::u16string_view texto, bool anotar_desconhecidos, LeituraJson& leitura,
             CaminhoJson caminho) {
  VerificarComprimento(texto);
#if defined(QVCONSULTA_JSON_SEM_VARREDURA)
  // Every code unit through RapidJSON's own loops.
  caminho = CaminhoJson::Referencia;
#endif
  if (anotar_desconhecidos) {
    LerCom<true>(texto, leitura, caminho);
  } else {
    LerCom<false>(texto, leitura, caminho);
  }
}

bool LerJsonPlano(std::u16string_view texto, bool anotar_desconhecidos, LeituraJson& leitura) {
  VerificarComprimento(texto);
  return anotar_desconhecidos ? LerPlano<true>(texto, leitura) : LerPlano<false>(texto, leitura);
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
