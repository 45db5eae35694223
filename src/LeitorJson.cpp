// The JSON reader: RapidJSON's SAX reader straight over the UTF-16 parameter
// text, in the lenient prefix mode the mapping needs, and what it finds.
#include <cstring>
#include <limits>

#include "Texto.h"
#include "qvconsulta/interno/MapeamentoJson.h"

namespace qvconsulta::detalhe {
// RapidJSON checks some conditions on its input with assertions (an escaped
// lone low surrogate trips one): make them a parse failure, not an abort.
struct AssercaoJson {};
}  // namespace qvconsulta::detalhe

#define RAPIDJSON_ASSERT(x) \
  ((x) ? static_cast<void>(0) : throw ::qvconsulta::detalhe::AssercaoJson{})
#include <rapidjson/encodings.h>
#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

namespace qvconsulta::detalhe {
namespace {

// A read-only stream over a view; its end reads as NUL, which is also where an
// embedded NUL ends the text for the reader.
class FluxoTexto {
 public:
  using Ch = char16_t;
  explicit FluxoTexto(std::u16string_view s)
      : inicio_(s.data()), p_(s.data()), fim_(s.data() + s.size()) {}
  Ch Peek() const { return p_ != fim_ ? *p_ : u'\0'; }
  Ch Take() { return p_ != fim_ ? *p_++ : u'\0'; }
  std::size_t Tell() const { return static_cast<std::size_t>(p_ - inicio_); }
  // Never written to: the reader runs without in-place parsing.
  Ch* PutBegin() { return nullptr; }
  void Put(Ch) {}
  void Flush() {}
  std::size_t PutEnd(Ch*) { return 0; }

 private:
  const Ch* inicio_;
  const Ch* p_;
  const Ch* fim_;
};

// The reader's stack through operator new, so that running out of memory
// throws std::bad_alloc like every other allocation of the library.
class AlocadorPilha {
 public:
  void* Malloc(std::size_t n) { return n == 0 ? nullptr : ::operator new(n); }
  void* Realloc(void* antigo, std::size_t tamanho_antigo, std::size_t novo) {
    if (novo == 0) {
      Free(antigo);
      return nullptr;
    }
    void* p = ::operator new(novo);
    if (antigo != nullptr) std::memcpy(p, antigo, tamanho_antigo < novo ? tamanho_antigo : novo);
    Free(antigo);
    return p;
  }
  static void Free(void* p) { ::operator delete(p); }
};

using Leitor =
    rapidjson::GenericReader<rapidjson::UTF16<char16_t>, rapidjson::UTF16<char16_t>, AlocadorPilha>;

// Lenient and as a prefix: the first complete value counts, comments and
// trailing commas are accepted, nesting depth costs no native stack.
constexpr unsigned kModo = rapidjson::kParseIterativeFlag | rapidjson::kParseStopWhenDoneFlag |
                           rapidjson::kParseCommentsFlag | rapidjson::kParseTrailingCommasFlag;

// Runs the reader; an assertion the input trips (an escaped lone low
// surrogate) is a failed parse at the position it was found.
template <class Manipulador>
rapidjson::ParseResult Analisar(Leitor& leitor, FluxoTexto& fluxo, Manipulador& manipulador) {
  rapidjson::ParseResult resultado;
  try {
    resultado = leitor.Parse<kModo>(fluxo, manipulador);
  } catch (const AssercaoJson&) {
    resultado.Set(rapidjson::kParseErrorStringUnicodeSurrogateInvalid, fluxo.Tell());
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
  bool RawNumber(const char16_t*, rapidjson::SizeType, bool) {
    return Definir(ValorJson::Tipo::Real);
  }
  bool String(const char16_t*, rapidjson::SizeType, bool) {
    return Definir(ValorJson::Tipo::Texto);
  }
  bool StartObject() { return Definir(ValorJson::Tipo::Objeto); }
  bool Key(const char16_t*, rapidjson::SizeType, bool) { return true; }
  bool EndObject(rapidjson::SizeType) { return true; }
  bool StartArray() { return Definir(ValorJson::Tipo::Lista); }
  bool EndArray(rapidjson::SizeType) { return true; }

 private:
  // Only the root value counts; anything nested inside it is no scalar.
  bool Definir(ValorJson::Tipo t) {
    if (!definido_) valor.tipo = t;
    definido_ = true;
    return true;
  }
  bool definido_ = false;
};

int IndiceCampo(const char16_t* nome, std::size_t n) {
  const std::u16string_view v(nome, n);
  for (std::size_t i = 0; i < kNumeroCampos; ++i) {
    if (kNomesCampos[i] == v) return static_cast<int>(i);
  }
  return -1;
}

// Collects the root object's members into the slots of their fields; nested
// values are skipped by depth and kept only as "object" or "array".
class ManipuladorRaiz {
 public:
  ManipuladorRaiz(std::u16string_view texto, bool anotar, LeituraJson& leitura,
                  const FluxoTexto& fluxo)
      : texto_(texto), anotar_(anotar), l_(leitura), fluxo_(fluxo) {}

  bool Null() { return Escalar(ValorJson::Tipo::Nulo, RaizParametros::Nulo); }
  bool Bool(bool b) {
    return Escalar(b ? ValorJson::Tipo::Verdadeiro : ValorJson::Tipo::Falso,
                   RaizParametros::Booleano);
  }
  bool Int(int i) { return Int64(i); }
  bool Uint(unsigned u) { return Uint64(u); }
  bool Int64(std::int64_t i) {
    if (i >= 0) return Uint64(static_cast<std::uint64_t>(i));
    if (ValorJson* v = Atual(ValorJson::Tipo::Inteiro, RaizParametros::Numero)) v->inteiro = i;
    return true;
  }
  bool Uint64(std::uint64_t u) {
    if (ValorJson* v = Atual(ValorJson::Tipo::Natural, RaizParametros::Numero)) v->natural = u;
    return true;
  }
  bool Double(double d) {
    if (ValorJson* v = Atual(ValorJson::Tipo::Real, RaizParametros::Numero)) v->real = d;
    return true;
  }
  bool RawNumber(const char16_t*, rapidjson::SizeType, bool) {
    return Escalar(ValorJson::Tipo::Real, RaizParametros::Numero);
  }
  bool String(const char16_t* s, rapidjson::SizeType n, bool) {
    ValorJson* v = Atual(ValorJson::Tipo::Texto, RaizParametros::Texto);
    if (v == nullptr) return true;
    // Most texts have no escapes: then the same characters stand right
    // before the closing quote, and the value can point there.
    const std::u16string_view lido(s, n);
    const std::size_t fim = fluxo_.Tell();
    if (fim >= std::size_t{n} + 1 && texto_.substr(fim - 1 - n, n) == lido) {
      v->texto = texto_.substr(fim - 1 - n, n);
    } else {
      v->proprio.assign(lido);
      v->texto = v->proprio;
    }
    return true;
  }
  bool StartObject() { return Abrir(ValorJson::Tipo::Objeto, RaizParametros::Objeto); }
  bool StartArray() { return Abrir(ValorJson::Tipo::Lista, RaizParametros::Lista); }
  bool EndObject(rapidjson::SizeType) { return Fechar(); }
  bool EndArray(rapidjson::SizeType) { return Fechar(); }
  bool Key(const char16_t* s, rapidjson::SizeType n, bool) {
    if (profundidade_ != 1) return true;
    campo_ = IndiceCampo(s, n);
    if (campo_ < 0 && anotar_) l_.desconhecidos.emplace_back(s, n);
    // The value starts past the colon; LerJson finds where once the text is
    // known to be complete.
    inicio_valor_ = fluxo_.Tell();
    return true;
  }

 private:
  // The slot the value just read goes to, or null when it goes nowhere.
  ValorJson* Atual(ValorJson::Tipo tipo, RaizParametros raiz) {
    if (profundidade_ == 0) {
      l_.raiz = raiz;
      return nullptr;
    }
    if (profundidade_ != 1 || campo_ < 0) return nullptr;
    // A member given twice: the last one counts.
    ValorJson& v = l_.membros[static_cast<std::size_t>(campo_)];
    v = ValorJson{};
    v.tipo = tipo;
    v.inicio = inicio_valor_;
    v.fim = fluxo_.Tell();
    return &v;
  }
  bool Escalar(ValorJson::Tipo tipo, RaizParametros raiz) {
    Atual(tipo, raiz);
    return true;
  }
  bool Abrir(ValorJson::Tipo tipo, RaizParametros raiz) {
    if (ValorJson* v = Atual(tipo, raiz)) aberto_ = v;
    ++profundidade_;
    return true;
  }
  bool Fechar() {
    --profundidade_;
    if (profundidade_ == 1 && aberto_ != nullptr) {
      // The reader takes the closing bracket after this call.
      aberto_->fim = fluxo_.Tell() + 1;
      aberto_ = nullptr;
    }
    return true;
  }

  std::u16string_view texto_;
  bool anotar_;
  LeituraJson& l_;
  const FluxoTexto& fluxo_;
  std::size_t profundidade_ = 0;
  int campo_ = -1;
  std::size_t inicio_valor_ = 0;
  ValorJson* aberto_ = nullptr;
};

}  // namespace

void LerJson(std::u16string_view texto, bool anotar_desconhecidos, LeituraJson& leitura) {
  // The reader counts a string's length in 32 bits: in a longer text it could
  // report a wrong one.
  if (texto.size() > std::numeric_limits<rapidjson::SizeType>::max()) throw ETextoLongo();
  AlocadorPilha alocador;
  Leitor leitor(&alocador);
  FluxoTexto fluxo(texto);
  ManipuladorRaiz raiz(texto, anotar_desconhecidos, leitura, fluxo);
  const rapidjson::ParseResult resultado = Analisar(leitor, fluxo, raiz);
  if (resultado.IsError()) {
    // Members seen before the text turned out incomplete do not count.
    leitura = LeituraJson{};
    leitura.posicao_erro = resultado.Offset();
    leitura.motivo_erro = rapidjson::GetParseError_En(resultado.Code());
    leitura.resto = texto.size();
    return;
  }
  leitura.consumido = fluxo.Tell();
  leitura.resto = PularBrancosJson(texto, leitura.consumido);
  for (ValorJson& v : leitura.membros) {
    if (v.tipo == ValorJson::Tipo::Ausente) continue;
    // From the end of the key: blanks, the colon, blanks.
    v.inicio = PularBrancosJson(texto, PularBrancosJson(texto, v.inicio) + 1);
  }
}

ValorJson LerEscalar(std::u16string_view conteudo) {
  AlocadorPilha alocador;
  Leitor leitor(&alocador);
  FluxoTexto fluxo(conteudo);
  ManipuladorEscalar escalar;
  if (Analisar(leitor, fluxo, escalar).IsError()) return {};
  switch (escalar.valor.tipo) {
    case ValorJson::Tipo::Falso:
    case ValorJson::Tipo::Verdadeiro:
    case ValorJson::Tipo::Inteiro:
    case ValorJson::Tipo::Natural:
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
