// The parameter record and its JSON mapping, read with RapidJSON's SAX reader
// straight over the UTF-16 parameter text.
#include "qvconsulta/uClassesCompartilhadas.h"

#include <atomic>
#include <charconv>
#include <cstring>
#include <limits>
#include <new>

#include "Parametros.h"
#include "Texto.h"
#include "qvconsulta/interno/ValoresJson.h"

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

namespace qvconsulta {

namespace detalhe {
namespace {

std::atomic<std::int64_t> valores_vivos{0};

// A read-only stream over a view; its end reads as NUL, which is also where an
// embedded NUL ends the text for the reader.
class FluxoTexto {
 public:
  using Ch = char16_t;
  explicit FluxoTexto(std::u16string_view s) : inicio_(s.data()), p_(s.data()), fim_(s.data() + s.size()) {}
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

using Leitor = rapidjson::GenericReader<rapidjson::UTF16<char16_t>, rapidjson::UTF16<char16_t>,
                                        AlocadorPilha>;

// Lenient and as a prefix: the first complete value counts, comments and
// trailing commas are accepted, nesting depth costs no native stack.
constexpr unsigned kModo = rapidjson::kParseIterativeFlag | rapidjson::kParseStopWhenDoneFlag |
                           rapidjson::kParseCommentsFlag | rapidjson::kParseTrailingCommasFlag;

// Reads one scalar value: a string's content read again as JSON.
class ManipuladorEscalar {
 public:
  ValorJson::Tipo tipo = ValorJson::Tipo::Ausente;
  std::int64_t inteiro = 0;
  std::uint64_t natural = 0;

  bool Null() { return Definir(ValorJson::Tipo::Nulo); }
  bool Bool(bool b) { return Definir(b ? ValorJson::Tipo::Verdadeiro : ValorJson::Tipo::Falso); }
  bool Int(int i) { return Int64(i); }
  bool Uint(unsigned u) { return Uint64(u); }
  bool Int64(std::int64_t i) {
    if (i >= 0) return Uint64(static_cast<std::uint64_t>(i));
    inteiro = i;
    return Definir(ValorJson::Tipo::Inteiro);
  }
  bool Uint64(std::uint64_t u) {
    natural = u;
    return Definir(ValorJson::Tipo::Natural);
  }
  bool Double(double) { return Definir(ValorJson::Tipo::Real); }
  bool RawNumber(const char16_t*, rapidjson::SizeType, bool) { return Definir(ValorJson::Tipo::Real); }
  bool String(const char16_t*, rapidjson::SizeType, bool) { return Definir(ValorJson::Tipo::Texto); }
  bool StartObject() { return Definir(ValorJson::Tipo::Objeto); }
  bool Key(const char16_t*, rapidjson::SizeType, bool) { return true; }
  bool EndObject(rapidjson::SizeType) { return true; }
  bool StartArray() { return Definir(ValorJson::Tipo::Lista); }
  bool EndArray(rapidjson::SizeType) { return true; }

 private:
  // Only the root value counts; anything nested inside it is no scalar.
  bool Definir(ValorJson::Tipo t) {
    if (tipo == ValorJson::Tipo::Ausente) tipo = t;
    return true;
  }
};

int IndiceCampo(const char16_t* nome, std::size_t n) {
  std::u16string_view v(nome, n);
  for (std::size_t i = 0; i < kNumeroCampos; ++i) {
    if (kNomesCampos[i] == v) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

// Collects the root object's members into the mapping's slots; nested values
// are skipped by depth and kept only as "object" or "array".
class ManipuladorRaiz {
 public:
  ManipuladorRaiz(MapeamentoJson& m, const FluxoTexto& fluxo) : m_(m), fluxo_(fluxo) {}

  bool Null() { return Escalar(ValorJson::Tipo::Nulo); }
  bool Bool(bool b) { return Escalar(b ? ValorJson::Tipo::Verdadeiro : ValorJson::Tipo::Falso); }
  bool Int(int i) { return Int64(i); }
  bool Uint(unsigned u) { return Uint64(u); }
  bool Int64(std::int64_t i) {
    if (i >= 0) return Uint64(static_cast<std::uint64_t>(i));
    if (ValorJson* v = Atual(ValorJson::Tipo::Inteiro)) v->inteiro = i;
    return true;
  }
  bool Uint64(std::uint64_t u) {
    if (ValorJson* v = Atual(ValorJson::Tipo::Natural)) v->natural = u;
    return true;
  }
  bool Double(double d) {
    if (ValorJson* v = Atual(ValorJson::Tipo::Real)) v->real = d;
    return true;
  }
  bool RawNumber(const char16_t*, rapidjson::SizeType, bool) { return Escalar(ValorJson::Tipo::Real); }
  bool String(const char16_t* s, rapidjson::SizeType n, bool) {
    ValorJson* v = Atual(ValorJson::Tipo::Texto);
    if (v == nullptr) return true;
    // Most texts have no escapes: then the same characters stand right
    // before the closing quote, and the value can point there.
    std::u16string_view lido(s, n);
    std::size_t fim = fluxo_.Tell();
    if (fim >= std::size_t{n} + 1 && m_.texto_.substr(fim - 1 - n, n) == lido) {
      v->texto = m_.texto_.substr(fim - 1 - n, n);
    } else {
      v->proprio.assign(lido);
      v->texto = v->proprio;
    }
    return true;
  }
  bool StartObject() { return Abrir(ValorJson::Tipo::Objeto, RaizJson::Objeto); }
  bool StartArray() { return Abrir(ValorJson::Tipo::Lista, RaizJson::Outra); }
  bool EndObject(rapidjson::SizeType) { return Fechar(); }
  bool EndArray(rapidjson::SizeType) { return Fechar(); }
  bool Key(const char16_t* s, rapidjson::SizeType n, bool) {
    if (profundidade_ != 1) return true;
    campo_ = IndiceCampo(s, n);
    if (campo_ < 0 && m_.anotar_desconhecidos_) m_.desconhecidos_.emplace_back(s, n);
    inicio_valor_ = fluxo_.Tell();
    return true;
  }

 private:
  // The slot the value just read goes to, or null when it goes nowhere.
  ValorJson* Atual(ValorJson::Tipo tipo) {
    if (profundidade_ == 0) {
      m_.raiz_ = tipo == ValorJson::Tipo::Nulo ? RaizJson::Nulo : RaizJson::Outra;
      return nullptr;
    }
    if (profundidade_ != 1 || campo_ < 0) return nullptr;
    // A member given twice: the last one counts.
    ValorJson& v = m_.membros_[static_cast<std::size_t>(campo_)];
    v = ValorJson{};
    v.tipo = tipo;
    v.inicio = inicio_valor_;
    v.fim = fluxo_.Tell();
    return &v;
  }
  bool Escalar(ValorJson::Tipo tipo) {
    Atual(tipo);
    return true;
  }
  bool Abrir(ValorJson::Tipo tipo, RaizJson raiz) {
    if (profundidade_ == 0) {
      m_.raiz_ = raiz;
    } else if (ValorJson* v = Atual(tipo)) {
      aberto_ = v;
    }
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

  MapeamentoJson& m_;
  const FluxoTexto& fluxo_;
  std::size_t profundidade_ = 0;
  int campo_ = -1;
  std::size_t inicio_valor_ = 0;
  ValorJson* aberto_ = nullptr;
};

namespace {

// The scalar a string's content reads as, by the reader's lenient prefix rules.
ManipuladorEscalar RelerTexto(Leitor& leitor, std::u16string_view conteudo) {
  ManipuladorEscalar escalar;
  FluxoTexto fluxo(conteudo);
  try {
    if (leitor.Parse<kModo>(fluxo, escalar).IsError()) escalar.tipo = ValorJson::Tipo::Ausente;
  } catch (const AssercaoJson&) {
    escalar.tipo = ValorJson::Tipo::Ausente;
  }
  return escalar;
}

// A whole number or boolean for an Integer or Boolean field; a string is read
// again as JSON. Returns false with the reason when the value does not fit.
bool LerNumero(Leitor& leitor, const ValorJson& v, bool& booleano, std::uint64_t& bits,
               MotivoParada& motivo) {
  using Tipo = ValorJson::Tipo;
  Tipo tipo = v.tipo;
  std::int64_t inteiro = v.inteiro;
  std::uint64_t natural = v.natural;
  if (tipo == Tipo::Texto) {
    ManipuladorEscalar e = RelerTexto(leitor, v.texto);
    tipo = e.tipo;
    inteiro = e.inteiro;
    natural = e.natural;
    if (tipo != Tipo::Falso && tipo != Tipo::Verdadeiro && tipo != Tipo::Inteiro &&
        tipo != Tipo::Natural && tipo != Tipo::Real) {
      motivo = MotivoParada::TextoSemNumero;
      return false;
    }
  }
  switch (tipo) {
    case Tipo::Ausente: motivo = MotivoParada::MembroAusente; return false;
    case Tipo::Nulo: motivo = MotivoParada::Nulo; return false;
    case Tipo::Real: motivo = MotivoParada::Fracao; return false;
    case Tipo::Objeto:
    case Tipo::Lista: motivo = MotivoParada::ObjetoOuLista; return false;
    case Tipo::Falso: booleano = false; bits = 0; return true;
    case Tipo::Verdadeiro: booleano = true; bits = 1; return true;
    case Tipo::Inteiro: bits = static_cast<std::uint64_t>(inteiro); booleano = bits != 0; return true;
    case Tipo::Natural: bits = natural; booleano = bits != 0; return true;
    case Tipo::Texto: break;
  }
  motivo = MotivoParada::TextoSemNumero;
  return false;
}

// The conversions by the field's type. Each returns false, with the reason,
// when the member does not convert.
bool Converter(Leitor& leitor, const ValorJson& v, std::int32_t& campo, MotivoParada& motivo) {
  bool booleano = false;
  std::uint64_t bits = 0;
  if (!LerNumero(leitor, v, booleano, bits, motivo)) return false;
  // The low 32 bits, as a signed value.
  campo = static_cast<std::int32_t>(static_cast<std::uint32_t>(bits));
  return true;
}

bool Converter(Leitor& leitor, const ValorJson& v, bool& campo, MotivoParada& motivo) {
  std::uint64_t bits = 0;
  return LerNumero(leitor, v, campo, bits, motivo);
}

bool Converter(Leitor&, ValorJson& m, std::u16string_view& campo, MotivoParada& motivo) {
  switch (m.tipo) {
    case ValorJson::Tipo::Ausente:
    case ValorJson::Tipo::Nulo: campo = {}; return true;
    case ValorJson::Tipo::Falso: campo = u"false"; return true;
    case ValorJson::Tipo::Verdadeiro: campo = u"true"; return true;
    case ValorJson::Tipo::Texto: campo = m.texto; return true;
    case ValorJson::Tipo::Inteiro:
    case ValorJson::Tipo::Natural:
    case ValorJson::Tipo::Real: {
      // The number as JSON writes it: whole numbers in decimal, others in
      // the shortest form that reads back to the same double.
      char ascii[32];
      std::to_chars_result r =
          m.tipo == ValorJson::Tipo::Inteiro   ? std::to_chars(ascii, ascii + sizeof ascii, m.inteiro)
          : m.tipo == ValorJson::Tipo::Natural ? std::to_chars(ascii, ascii + sizeof ascii, m.natural)
                                               : std::to_chars(ascii, ascii + sizeof ascii, m.real);
      m.proprio.assign(ascii, r.ptr);
      m.texto = m.proprio;
      campo = m.texto;
      return true;
    }
    case ValorJson::Tipo::Objeto:
    case ValorJson::Tipo::Lista: break;
  }
  motivo = MotivoParada::ObjetoOuLista;
  return false;
}

}  // namespace

MapeamentoJson::MapeamentoJson(std::u16string_view texto, bool anotar_desconhecidos)
    : texto_(texto), anotar_desconhecidos_(anotar_desconhecidos) {
  valores_vivos.fetch_add(1, std::memory_order_relaxed);
  try {
    Aplicar();
  } catch (...) {
    valores_vivos.fetch_sub(1, std::memory_order_relaxed);
    throw;
  }
}

MapeamentoJson::~MapeamentoJson() { valores_vivos.fetch_sub(1, std::memory_order_relaxed); }

void MapeamentoJson::Aplicar() {
  // The reader counts a string's length in 32 bits: in a longer text it could
  // report a wrong one.
  if (texto_.size() > std::numeric_limits<rapidjson::SizeType>::max()) throw ETextoLongo();
  AlocadorPilha alocador;
  Leitor leitor(&alocador);
  {
    FluxoTexto fluxo(texto_);
    ManipuladorRaiz raiz(*this, fluxo);
    rapidjson::ParseResult resultado;
    try {
      resultado = leitor.Parse<kModo>(fluxo, raiz);
    } catch (const AssercaoJson&) {
      // The one assertion the input can trip: an escaped lone low surrogate.
      resultado.Set(rapidjson::kParseErrorStringUnicodeSurrogateInvalid, fluxo.Tell());
    }
    const bool lido = !resultado.IsError();
    if (!lido) {
      posicao_erro_ = resultado.Offset();
      motivo_erro_ = rapidjson::GetParseError_En(resultado.Code());
    }
    consumido_ = fluxo.Tell();
    if (!lido) {
      // Members seen before the text turned out incomplete do not count.
      raiz_ = RaizJson::Nenhuma;
      membros_.fill(ValorJson{});
      desconhecidos_.clear();
      consumido_ = 0;
    }
  }
  if (raiz_ != RaizJson::Objeto) return;

  // The fields in their order, up to the first whose member does not convert.
  PercorrerCampos<std::u16string_view>(par_, [&](std::size_t i, std::u16string_view, auto& campo) {
    if (!Converter(leitor, membros_[i], campo, motivo_)) return false;
    ++mapeados_;
    return true;
  });
}

namespace {

// Copies every field of one record into the same field of the other.
template <class Destino, class Origem>
void CopiarCampos(TParametrosConsulta<Destino>& destino, const TParametrosConsulta<Origem>& origem) {
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    ((destino.*std::get<I>(kCamposConsulta<Destino>).membro =
          origem.*std::get<I>(kCamposConsulta<Origem>).membro),
     ...);
  }(std::make_index_sequence<kNumeroCampos>{});
}

}  // namespace

ParametrosConsulta Vista(const TConsultaGeralPar& par) {
  ParametrosConsulta v;
  CopiarCampos(v, par);
  return v;
}

TConsultaGeralPar Copia(const ParametrosConsulta& v) {
  TConsultaGeralPar par;
  CopiarCampos(par, v);
  return par;
}

std::int64_t ValoresJsonVivos() noexcept { return valores_vivos.load(std::memory_order_relaxed); }

TConsultaGeralPar LerParametrosJson(std::u16string_view texto) {
  MapeamentoJson mapeamento(texto);
  return Copia(mapeamento.Parametros());
}

}  // namespace detalhe


}  // namespace qvconsulta
