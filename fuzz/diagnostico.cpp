// The diagnosis of a parameter text and what is made of it. Input: the
// parameter text as UTF-16 code units. Whatever the text:
//  - its JSON form is one strict JSON object (no comments, no trailing
//    commas, nothing after it, no raw unpaired surrogate), whose members say
//    what the diagnosis says: the counts, each field with its value, the stop,
//    the branches, the warnings and the strict verdict;
//  - the tool's explanation is UTF-8, but for unpaired surrogates, which it
//    writes as the three bytes of their code point (never a pair so written);
//  - the readable layout of the composed query differs from it only in
//    blanks, by the rule of ConferirFormatacao.h, and each span of the
//    query's provenance stands in the layout on its own non-blank code
//    units, with only blanks between two;
//  - each member's extent starts where its name does and ends with its
//    value as written, the members a later one replaced before it;
//  - the annotated query and the page hold no control character but line
//    feeds and tabs, and no unpaired surrogate.
#include "qvconsulta/Diagnostico.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "Anotacao.h"
#include "Apoio.h"
#include "ConferirFormatacao.h"
#include "Explicacao.h"
#include "Pagina.h"
#include "qvconsulta/Formatacao.h"
#include "qvconsulta/interno/ValoresJson.h"
#include "qvconsulta/uClassesCompartilhadas.h"
#include "qvconsulta/uConsulta.h"

#define RAPIDJSON_ASSERT(x) QVC_VERIFICAR(x)
#include <rapidjson/document.h>
#include <rapidjson/encodings.h>

namespace {

using qvconsulta::DiagnosticarParametros;
using qvconsulta::DiagnosticoParametros;
using qvconsulta::kNumeroCampos;
using qvconsulta::NomeCodigo;
using qvconsulta::NomeMotivo;
using qvconsulta::NomeRamo;
using qvconsulta::RaizParametros;

using Documento = rapidjson::GenericDocument<rapidjson::UTF16<char16_t>>;
using Valor = rapidjson::GenericValue<rapidjson::UTF16<char16_t>>;

bool Alta(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool Baixa(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// `s` with every unpaired surrogate replaced by U+FFFD.
QVC_SEM_COBERTURA std::u16string SemIsolados(std::u16string_view s) {
  std::u16string r(s);
  for (std::size_t i = 0; i < r.size(); ++i) {
    if (Alta(r[i]) && i + 1 < r.size() && Baixa(r[i + 1])) {
      ++i;
    } else if (Alta(r[i]) || Baixa(r[i])) {
      r[i] = u'\xFFFD';
    }
  }
  return r;
}

int Hex(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// The code unit a \u escape at json[i] stands for, or -1.
long Escape(std::u16string_view json, std::size_t i) {
  if (i + 6 > json.size() || json[i] != u'\\' || json[i + 1] != u'u') return -1;
  long c = 0;
  for (std::size_t k = i + 2; k < i + 6; ++k) {
    const int h = Hex(json[k]);
    if (h < 0) return -1;
    c = c << 4 | h;
  }
  return c;
}

// RapidJSON refuses an escaped unpaired surrogate, which is valid JSON (and
// how the form writes one): each such escape becomes \ufffd, of the same size.
QVC_SEM_COBERTURA std::u16string EscapesSemIsolados(std::u16string_view json) {
  std::u16string r(json);
  for (std::size_t i = 0; i < r.size(); ++i) {
    if (r[i] != u'\\') continue;
    const long c = Escape(r, i);
    if (c < 0) {
      ++i;  // the escaped character, a backslash maybe
      continue;
    }
    const long seguinte = Escape(r, i + 6);
    if (Alta(static_cast<char16_t>(c)) && seguinte >= 0 && Baixa(static_cast<char16_t>(seguinte))) {
      i += 11;
    } else {
      if (Alta(static_cast<char16_t>(c)) || Baixa(static_cast<char16_t>(c))) {
        r.replace(i + 2, 4, u"fffd");
      }
      i += 5;
    }
  }
  return r;
}

std::u16string_view Str(const Valor& v) {
  QVC_VERIFICAR(v.IsString());
  return {v.GetString(), v.GetStringLength()};
}

const Valor& Membro(const Valor& objeto, const char16_t* nome) {
  QVC_VERIFICAR(objeto.IsObject());
  const auto m = objeto.FindMember(nome);
  QVC_VERIFICAR(m != objeto.MemberEnd());
  return m->value;
}

void ConferirJson(const DiagnosticoParametros& d) {
  const std::u16string json = DiagnosticoEmJson(d);
  QVC_VERIFICAR(SemIsolados(json) == json);
  const std::u16string legivel = EscapesSemIsolados(json);
  rapidjson::GenericStringStream<rapidjson::UTF16<char16_t>> fluxo(legivel.c_str());
  Documento doc;
  doc.ParseStream<rapidjson::kParseValidateEncodingFlag, rapidjson::UTF16<char16_t>>(fluxo);
  QVC_VERIFICAR(!doc.HasParseError());
  QVC_VERIFICAR(fluxo.Tell() == legivel.size());

  QVC_VERIFICAR(Membro(doc, u"root").IsString());
  QVC_VERIFICAR(Membro(doc, u"consumed").GetUint64() == d.consumido);
  QVC_VERIFICAR(Membro(doc, u"mapped").GetUint64() == d.campos_mapeados);
  QVC_VERIFICAR(Membro(doc, u"error").IsNull() == (d.raiz != RaizParametros::Nenhuma));
  const Valor& parada = Membro(doc, u"stop");
  QVC_VERIFICAR(parada.IsNull() == !d.Parou());
  if (d.Parou()) QVC_VERIFICAR(Str(Membro(parada, u"reason")) == NomeMotivo(d.motivo));

  const Valor& campos = Membro(doc, u"fields");
  QVC_VERIFICAR(campos.IsArray() && campos.Size() == kNumeroCampos);
  rapidjson::SizeType i = 0;
  VisitarCampos(d.parametros, [&](std::u16string_view nome, const auto& valor) {
    const Valor& c = campos[i++];
    QVC_VERIFICAR(Str(Membro(c, u"name")) == nome);
    QVC_VERIFICAR(Membro(c, u"state").IsString());
    const Valor& v = Membro(c, u"value");
    using V = std::decay_t<decltype(valor)>;
    if constexpr (std::is_same_v<V, bool>) {
      QVC_VERIFICAR(v.IsBool() && v.GetBool() == valor);
    } else if constexpr (std::is_same_v<V, std::int32_t>) {
      QVC_VERIFICAR(v.IsInt() && v.GetInt() == valor);
    } else {
      QVC_VERIFICAR(Str(v) == SemIsolados(valor));
    }
  });

  QVC_VERIFICAR(Membro(doc, u"unknown_members").IsArray());
  const Valor& ramos = Membro(doc, u"branches");
  QVC_VERIFICAR(ramos.IsArray() && ramos.Size() == d.ramos.size());
  for (rapidjson::SizeType k = 0; k < ramos.Size(); ++k) {
    QVC_VERIFICAR(Str(Membro(ramos[k], u"name")) == NomeRamo(d.ramos[k]));
  }
  const Valor& avisos = Membro(doc, u"warnings");
  QVC_VERIFICAR(avisos.IsArray() && avisos.Size() == d.avisos.size());
  for (rapidjson::SizeType k = 0; k < avisos.Size(); ++k) {
    QVC_VERIFICAR(Str(Membro(avisos[k], u"code")) == NomeCodigo(d.avisos[k].codigo));
    QVC_VERIFICAR(Str(Membro(avisos[k], u"message")) == SemIsolados(d.avisos[k].mensagem));
  }
  const Valor& estrito = Membro(doc, u"strict_ok");
  QVC_VERIFICAR(estrito.IsBool() && estrito.GetBool() == (!d.Parou() && !d.TemAvisos()));
}

// UTF-8, where a surrogate code point may stand in its three bytes (ED A0..BF
// xx) as long as a high one is not followed by a low one, which together are
// one character and take the four-byte form.
QVC_SEM_COBERTURA void ConferirUtf8(std::string_view s) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  bool apos_alta = false;
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = b(i);
    std::size_t n = 1;
    char32_t ponto = c;
    if (c >= 0x80) {
      QVC_VERIFICAR(c >= 0xC2 && c <= 0xF4);
      n = c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      QVC_VERIFICAR(i + n <= s.size());
      ponto = c & (0x7F >> n);
      for (std::size_t k = 1; k < n; ++k) {
        QVC_VERIFICAR((b(i + k) & 0xC0) == 0x80);
        ponto = ponto << 6 | (b(i + k) & 0x3F);
      }
      constexpr char32_t kMinimo[] = {0, 0, 0x80, 0x800, 0x10000};
      QVC_VERIFICAR(ponto >= kMinimo[n] && ponto <= 0x10FFFF);
    }
    const bool alta = ponto >= 0xD800 && ponto <= 0xDBFF;
    QVC_VERIFICAR(!(apos_alta && ponto >= 0xDC00 && ponto <= 0xDFFF));
    apos_alta = alta;
    i += n;
  }
}

std::u16string SemBrancos(std::u16string_view s) {
  std::u16string r;
  for (const char16_t c : s) {
    if (!qvconsulta::fuzz::leiaute::Branco(c)) r += c;
  }
  return r;
}

QVC_SEM_COBERTURA void ConferirTrechos(const std::u16string& sql, const std::u16string& formatado,
                                       const DiagnosticoParametros& d) {
  std::vector<qvconsulta::Intervalo> partes;
  for (const qvconsulta::Proveniencia& p : d.proveniencias) partes.push_back({p.inicio, p.fim});
  const std::vector<qvconsulta::Intervalo> r =
      qvconsulta::IntervalosNaFormatacao(sql, formatado, partes);
  QVC_VERIFICAR(r.size() == partes.size());
  std::size_t fim = 0;
  for (std::size_t k = 0; k < r.size(); ++k) {
    QVC_VERIFICAR(r[k].inicio >= fim && r[k].fim >= r[k].inicio && r[k].fim <= formatado.size());
    const std::u16string_view f(formatado);
    QVC_VERIFICAR(SemBrancos(f.substr(fim, r[k].inicio - fim)).empty());
    QVC_VERIFICAR(SemBrancos(f.substr(r[k].inicio, r[k].fim - r[k].inicio)) ==
                  SemBrancos(std::u16string_view(sql).substr(partes[k].inicio,
                                                             partes[k].fim - partes[k].inicio)));
    fim = r[k].fim;
  }
  QVC_VERIFICAR(SemBrancos(std::u16string_view(formatado).substr(fim)).empty());
}

QVC_SEM_COBERTURA void ConferirMembros(std::u16string_view texto, const DiagnosticoParametros& d) {
  for (const qvconsulta::CampoDiagnostico& c : d.campos) {
    if (!c.posicao) {
      QVC_VERIFICAR(c.membro == qvconsulta::Intervalo{} && c.repetidos.empty());
      continue;
    }
    QVC_VERIFICAR(c.membro.inicio == c.posicao->deslocamento && texto[c.membro.inicio] == u'"');
    QVC_VERIFICAR(c.membro.fim <= texto.size() &&
                  texto.substr(c.membro.inicio, c.membro.fim - c.membro.inicio).ends_with(c.texto));
    std::size_t antes = 0;
    for (const qvconsulta::Intervalo& r : c.repetidos) {
      QVC_VERIFICAR(r.inicio >= antes && r.fim > r.inicio && texto[r.inicio] == u'"');
      antes = r.fim;
    }
    QVC_VERIFICAR(antes <= c.membro.inicio);
  }
  for (const qvconsulta::MembroDesconhecido& m : d.desconhecidos) {
    QVC_VERIFICAR(m.membro.inicio == m.posicao.deslocamento && texto[m.membro.inicio] == u'"');
    QVC_VERIFICAR(m.membro.fim > m.membro.inicio && m.membro.fim <= texto.size());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
  const std::u16string texto = qvconsulta::fuzz::TextoDeBytes(dados, tamanho);
  {
    const DiagnosticoParametros d = DiagnosticarParametros(texto);
    ConferirJson(d);
    ConferirUtf8(qvconsulta::ferramenta::Explicar(d, "-"));
    const std::u16string sql = qvconsulta::ComporConsulta(d.parametros);
    const std::u16string formatado = qvconsulta::FormatarConsulta(sql);
    qvconsulta::fuzz::ConferirFormatacao(sql, formatado);
    ConferirTrechos(sql, formatado, d);
    ConferirMembros(texto, d);
    namespace fe = qvconsulta::ferramenta;
    const std::u16string anotado = fe::Anotar({sql, d.proveniencias}, false);
    QVC_VERIFICAR(fe::Visivel(anotado) == anotado);
    const std::u16string pagina = fe::Pagina(texto, d, "-");
    QVC_VERIFICAR(fe::Visivel(pagina) == pagina);
  }
  QVC_VERIFICAR(qvconsulta::detalhe::ValoresJsonVivos() == 0);
  return 0;
}
