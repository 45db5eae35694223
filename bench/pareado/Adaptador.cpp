// One build's side of the paired driver, compiled against that build's own
// headers with its namespaces renamed (bench/pareado/CMakeLists.txt): the
// operations timed and the observables compared, behind Operacoes.h.
#include <bit>
#include <cstdint>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "DestinoFixo.h"
#include "Hospedeiro.h"
#include "Operacoes.h"
#include "QvConsulta.h"
#include "qvconsulta/Diagnostico.h"
#include "qvconsulta/interno/MapeamentoJson.h"
#include "qvconsulta/uClassesCompartilhadas.h"
#include "qvconsulta/uConsulta.h"

namespace {

using namespace qvconsulta;
using bancada::DestinoFixo;

// A host's parameter string and result variable; each call frees the
// previous result when it stores the new one, as a host calling again does.
class ChamadaHospedeiro {
 public:
  explicit ChamadaHospedeiro(std::u16string_view json) : parametros_(bancada::NovoTexto(json)) {}
  ~ChamadaHospedeiro() {
    bancada::LiberarTexto(resultado_);
    bancada::LiberarTexto(parametros_);
  }
  ChamadaHospedeiro(const ChamadaHospedeiro&) = delete;
  ChamadaHospedeiro& operator=(const ChamadaHospedeiro&) = delete;

  void operator()() { DLLConsultaExecutivaGeral(&resultado_, parametros_); }
  std::u16string_view Resultado() const { return bancada::VistaTexto(resultado_); }

 private:
  char16_t* parametros_;
  char16_t* resultado_ = nullptr;
};

class PreparadoVariante final : public pareado::Preparado {
 public:
  explicit PreparadoVariante(std::u16string_view json)
      : json_(json), par_(TConsultaGeralPar::FromJson(json_)), chamada_(json_) {}

  void Mapear(std::size_t vezes) override {
    for (std::size_t i = 0; i < vezes; ++i) {
      const detalhe::MapeamentoJson mapeamento(json_);
      pareado::Consumir(&mapeamento.Parametros());
    }
  }
  void Compor(std::size_t vezes) override {
    for (std::size_t i = 0; i < vezes; ++i) {
      ComporConsulta(par_, destino_);
      pareado::Consumir(destino_.Vista().data());
    }
  }
  void Exportar(std::size_t vezes) override {
    for (std::size_t i = 0; i < vezes; ++i) {
      chamada_();
      pareado::Consumir(chamada_.Resultado().data());
    }
  }
  std::u16string_view Composto() const override { return destino_.Vista(); }
  std::u16string_view Exportado() const override { return chamada_.Resultado(); }

 private:
  std::u16string json_;
  TConsultaGeralPar par_;
  DestinoFixo destino_;
  ChamadaHospedeiro chamada_;
};

// The observables, written one after the other: every text with its length
// in front, so that no content can pass for a separator.
class Registro {
 public:
  template <class T>
  requires std::is_arithmetic_v<T> || std::is_enum_v<T>
  void operator()(T valor) {
    if constexpr (std::is_same_v<T, double>) {
      Numero(std::bit_cast<std::uint64_t>(valor));
    } else if constexpr (std::is_enum_v<T>) {
      Numero(static_cast<std::int64_t>(valor));
    } else {
      Numero(valor);
    }
  }
  void operator()(std::u16string_view s) {
    Numero(s.size());
    texto_ += u':';
    texto_ += s;
  }
  void operator()(const char* s) {
    std::u16string t;
    while (*s != '\0') t += static_cast<char16_t>(static_cast<unsigned char>(*s++));
    (*this)(std::u16string_view(t));
  }
  std::u16string Texto() && { return std::move(texto_); }

 private:
  template <class N>
  void Numero(N n) {
    for (char c : std::to_string(n)) texto_ += static_cast<char16_t>(c);
    texto_ += u';';
  }
  std::u16string texto_;
};

// A call that throws leaves what it threw as its observable.
template <class Chamada>
std::u16string Observar(Chamada&& chamada) {
  try {
    return chamada();
  } catch (const std::exception& e) {
    Registro r;
    r("exception");
    r(e.what());
    return std::move(r).Texto();
  }
}

// Whether a build's reading says where each member's name stands, where its
// unknown members stand and which members a later one replaced; and those,
// recorded.
template <class L>
constexpr bool kTemPosicoes = requires(const L& l) {
  l.membros[0].nome;
  l.desconhecidos_em;
  l.desconhecidos_fim;
  l.repetidos;
};
constexpr bool kPosicoes = kTemPosicoes<detalhe::LeituraJson>;

template <class L>
void RegistrarPosicoes(Registro& r, const L& l) {
  if constexpr (kTemPosicoes<L>) {
    for (const auto& v : l.membros) r(v.nome);
    for (std::size_t p : l.desconhecidos_em) r(p);
    for (std::size_t p : l.desconhecidos_fim) r(p);
    r(l.repetidos.size());
    for (const auto& repetido : l.repetidos) {
      r(repetido.campo);
      r(repetido.nome);
      r(repetido.fim);
    }
  }
}

std::u16string Leitura(std::u16string_view json, bool anotar, bool posicoes) {
  return Observar([&] {
    const detalhe::MapeamentoJson m(json, anotar);
    const detalhe::LeituraJson& l = m.Leitura();
    Registro r;
    r(l.raiz);
    r(l.consumido);
    r(l.resto);
    r(l.posicao_erro);
    r(l.motivo_erro);
    for (const detalhe::ValorJson& v : l.membros) {
      r(v.tipo);
      r(v.inteiro);
      r(v.natural);
      r(v.real);
      r(v.texto);
      r(v.inicio);
      r(v.fim);
    }
    r(l.desconhecidos.size());
    for (const std::u16string& nome : l.desconhecidos) r(std::u16string_view(nome));
    if (posicoes) RegistrarPosicoes(r, l);
    r(m.CamposMapeados());
    r(m.Motivo());
    VisitarCampos(detalhe::Copia(m.Parametros()), [&r](std::u16string_view, const auto& campo) {
      if constexpr (std::is_same_v<std::decay_t<decltype(campo)>, std::u16string>) {
        r(std::u16string_view(campo));
      } else {
        r(campo);
      }
    });
    return std::move(r).Texto();
  });
}

std::u16string Diagnostico(std::u16string_view json) {
  return Observar([&] { return DiagnosticoEmJson(DiagnosticarParametros(json)); });
}

std::u16string Consulta(std::u16string_view json) {
  return Observar([&] { return ConsultaExecutivaGeral(json); });
}

std::u16string Exportada(std::u16string_view json) {
  return Observar([&] {
    ChamadaHospedeiro chamada(json);
    chamada();
    return std::u16string(chamada.Resultado());
  });
}

}  // namespace

namespace pareado {

const Operacoes& QVCONSULTA_PAREADO_OPERACOES() {
  static const Operacoes operacoes = {
      .anexar = [] { borda::Anexar(); },
      .preparar = [](std::u16string_view json) -> Preparado* {
        return new PreparadoVariante(json);
      },
      .posicoes = kPosicoes,
      .leitura = Leitura,
      .diagnostico = Diagnostico,
      .consulta = Consulta,
      .exportada = Exportada,
      .mapeados = [](std::u16string_view json) -> std::size_t {
        return detalhe::MapeamentoJson(json).CamposMapeados();
      },
  };
  return operacoes;
}

}  // namespace pareado
