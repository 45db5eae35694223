// The parameter record's JSON mapping: what the reader found, converted
// field by field by each field's type, up to the first member that does not
// convert.
#include "qvconsulta/uClassesCompartilhadas.h"

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <type_traits>
#include <utility>

#include "qvconsulta/interno/Codificacao.h"
#include "qvconsulta/interno/MapeamentoJson.h"
#include "qvconsulta/interno/ValoresJson.h"

namespace qvconsulta::detalhe {
namespace {

// An aggregate's members, counted: a brace list of that many values that
// convert to anything initializes it, and one more does not.
struct QualquerValor {
  template <class T>
  constexpr operator T() const {
    return T{};
  }
};
template <class T, std::size_t... I>
constexpr bool IniciaCom(std::index_sequence<I...>) {
  return requires { T{(void(I), QualquerValor{})...}; };
}
template <class T, std::size_t N = 0>
constexpr std::size_t MembrosDoAgregado() {
  if constexpr (IniciaCom<T>(std::make_index_sequence<N + 1>{})) {
    return MembrosDoAgregado<T, N + 1>();
  } else {
    return N;
  }
}
// A member added to the record without its line in the field table would
// be neither mapped, copied nor composed: the build says so.
static_assert(MembrosDoAgregado<TConsultaGeralPar>() == kNumeroCampos,
              "every member of TParametrosConsulta needs its line in kCamposConsulta "
              "(qvconsulta/uClassesCompartilhadas.h)");

std::atomic<std::int64_t> valores_vivos{0};

// A whole number or boolean for an Integer or Boolean field; a string is read
// again as JSON. Returns false with the reason when the value does not fit.
bool LerNumero(const ValorJson& valor, bool& booleano, std::uint64_t& bits, MotivoParada& motivo) {
  using Tipo = ValorJson::Tipo;
  if (valor.tipo == Tipo::Texto) {
    // What it reads as is never a string.
    const ValorJson relido = LerEscalar(valor.texto);
    if (relido.tipo == Tipo::Ausente) {
      motivo = MotivoParada::TextoSemNumero;
      return false;
    }
    return LerNumero(relido, booleano, bits, motivo);
  }
  const ValorJson* v = &valor;
  switch (v->tipo) {
    case Tipo::Ausente: motivo = MotivoParada::MembroAusente; return false;
    case Tipo::Nulo: motivo = MotivoParada::Nulo; return false;
    case Tipo::Real: motivo = MotivoParada::Fracao; return false;
    case Tipo::Objeto:
    case Tipo::Lista: motivo = MotivoParada::ObjetoOuLista; return false;
    case Tipo::Falso:
      booleano = false;
      bits = 0;
      return true;
    case Tipo::Verdadeiro:
      booleano = true;
      bits = 1;
      return true;
    case Tipo::Inteiro:
      bits = static_cast<std::uint64_t>(v->inteiro);
      booleano = bits != 0;
      return true;
    case Tipo::Natural:
      bits = v->natural;
      booleano = bits != 0;
      return true;
    case Tipo::Longo:
      // Beyond 64 bits it is never 0, whatever its low bits.
      bits = v->natural;
      booleano = true;
      return true;
    case Tipo::Texto: break;
  }
  motivo = MotivoParada::TextoSemNumero;
  return false;
}

// An Integer field takes the low 32 bits of a whole number, as a signed value.
std::int32_t Baixos32(std::uint64_t bits) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(bits));
}

// The conversions by the field's type. Each returns false, with the reason,
// when the member does not convert. A number for a text field is written into
// `numeros`.
bool ConverterGeral(ValorJson& v, std::int32_t& campo, MotivoParada& motivo, std::u16string&) {
  bool booleano = false;
  std::uint64_t bits = 0;
  if (!LerNumero(v, booleano, bits, motivo)) return false;
  campo = Baixos32(bits);
  return true;
}

bool ConverterGeral(ValorJson& v, bool& campo, MotivoParada& motivo, std::u16string&) {
  std::uint64_t bits = 0;
  return LerNumero(v, campo, bits, motivo);
}

bool ConverterGeral(ValorJson& m, std::u16string_view& campo, MotivoParada& motivo,
                    std::u16string& numeros) {
  switch (m.tipo) {
    case ValorJson::Tipo::Ausente:
    case ValorJson::Tipo::Nulo: campo = {}; return true;
    case ValorJson::Tipo::Falso: campo = u"false"; return true;
    case ValorJson::Tipo::Verdadeiro: campo = u"true"; return true;
    // A whole number beyond 64 bits has its digits there, as written.
    case ValorJson::Tipo::Texto:
    case ValorJson::Tipo::Longo: campo = m.texto; return true;
    case ValorJson::Tipo::Inteiro:
    case ValorJson::Tipo::Natural:
    case ValorJson::Tipo::Real: {
      // The number as JSON writes it: whole numbers in decimal, others in
      // the shortest form that reads back to the same double, and one that
      // no double holds as the text writes it.
      if (m.tipo == ValorJson::Tipo::Real && !std::isfinite(m.real)) {
        campo = m.texto;
        return true;
      }
      char ascii[32];
      const std::to_chars_result r = m.tipo == ValorJson::Tipo::Inteiro
                                         ? std::to_chars(ascii, ascii + sizeof ascii, m.inteiro)
                                     : m.tipo == ValorJson::Tipo::Natural
                                         ? std::to_chars(ascii, ascii + sizeof ascii, m.natural)
                                         : std::to_chars(ascii, ascii + sizeof ascii, m.real);
      // Room for every field's at once, so that no earlier one's view moves.
      if (numeros.capacity() < kNumeroCampos * sizeof ascii) {
        numeros.reserve(kNumeroCampos * sizeof ascii);
      }
      const std::size_t inicio = numeros.size();
      numeros.append(ascii, r.ptr);
      m.texto = std::u16string_view(numeros).substr(inicio);
      campo = m.texto;
      return true;
    }
    case ValorJson::Tipo::Objeto:
    case ValorJson::Tipo::Lista: break;
  }
  motivo = MotivoParada::ObjetoOuLista;
  return false;
}

// The kind each field mostly gets converts inline, any other by the rules
// above.
template <class Campo>
[[gnu::always_inline]] inline bool Converter(ValorJson& v, Campo& campo, MotivoParada& motivo,
                                             std::u16string& numeros) {
  using Tipo = ValorJson::Tipo;
  if constexpr (std::is_same_v<Campo, std::int32_t>) {
    if (v.tipo == Tipo::Natural) {
      campo = Baixos32(v.natural);
      return true;
    }
  } else if constexpr (std::is_same_v<Campo, bool>) {
    if (v.tipo == Tipo::Falso || v.tipo == Tipo::Verdadeiro) {
      campo = v.tipo == Tipo::Verdadeiro;
      return true;
    }
  } else if (v.tipo == Tipo::Texto) {
    campo = v.texto;
    return true;
  }
  return ConverterGeral(v, campo, motivo, numeros);
}

// Copies every field of one record into the same field of the other.
template <class Destino, class Origem>
void CopiarCampos(TParametrosConsulta<Destino>& destino,
                  const TParametrosConsulta<Origem>& origem) {
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    ((destino.*std::get<I>(kCamposConsulta<Destino>).membro =
          origem.*std::get<I>(kCamposConsulta<Origem>).membro),
     ...);
  }
  (std::make_index_sequence<kNumeroCampos>{});
}

}  // namespace

MapeamentoJson::MapeamentoJson(std::u16string_view texto, bool anotar_desconhecidos) {
  valores_vivos.fetch_add(1, std::memory_order_relaxed);
  try {
    LerJson(texto, anotar_desconhecidos, leitura_);
    Aplicar();
  } catch (...) {
    valores_vivos.fetch_sub(1, std::memory_order_relaxed);
    throw;
  }
}

MapeamentoJson::~MapeamentoJson() { valores_vivos.fetch_sub(1, std::memory_order_relaxed); }

void MapeamentoJson::Aplicar() {
  switch (leitura_.raiz) {
    case RaizParametros::Nenhuma:
    case RaizParametros::Nulo: return;
    case RaizParametros::Objeto: break;
    case RaizParametros::Lista:
    case RaizParametros::Texto:
    case RaizParametros::Numero:
    case RaizParametros::Booleano: motivo_ = MotivoParada::RaizNaoObjeto; return;
  }
  // The fields in their order, up to the first whose member does not convert.
  PercorrerCampos<std::u16string_view>(par_, [&](std::size_t i, std::u16string_view, auto& campo) {
    if (!Converter(leitura_.membros[i], campo, motivo_, numeros_)) return false;
    ++mapeados_;
    return true;
  });
}

ParametrosConsulta Referencia(const TConsultaGeralPar& par) {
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

}  // namespace qvconsulta::detalhe

namespace qvconsulta {

std::u16string ParametrosEmJson(const TConsultaGeralPar& par) {
  std::u16string json = u"{";
  VisitarCampos(par, [&json](std::u16string_view nome, const auto& valor) {
    if (json.size() > 1) json += u',';
    detalhe::AnexarJsonTexto(json, nome);
    json += u':';
    detalhe::AnexarValorJson(json, valor);
  });
  json += u'}';
  return json;
}

}  // namespace qvconsulta
