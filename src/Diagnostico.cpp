// The diagnosis of a parameter text, read from the same mapping the
// composition uses, so that what it says is what the composition did.
#include "qvconsulta/Diagnostico.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "Diagnostico_interno.h"
#include "qvconsulta/interno/Codificacao.h"
#include "qvconsulta/interno/MapeamentoJson.h"

namespace qvconsulta {

namespace detalhe {

char16_t Minuscula(char16_t c) { return c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c; }

bool IguaisSemCaixa(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](char16_t x, char16_t y) { return Minuscula(x) == Minuscula(y); });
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

}  // namespace detalhe

namespace {

using detalhe::Citar;
using detalhe::Decimal;
using detalhe::Excerto;
using detalhe::IguaisSemCaixa;
using detalhe::Juntar;
using detalhe::Minuscula;

bool EhAlta(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool EhBaixa(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

std::u16string_view SemBrancosFinais(std::u16string_view s) {
  while (!s.empty() && s.back() <= u' ') s.remove_suffix(1);
  return s;
}

// The places of `deslocamentos` in `t`, in their order, found in one pass
// over the text however many there are.
std::vector<PosicaoTexto> Posicoes(std::u16string_view t,
                                   const std::vector<std::size_t>& deslocamentos) {
  std::vector<std::size_t> ordem(deslocamentos.size());
  for (std::size_t k = 0; k < ordem.size(); ++k) ordem[k] = k;
  std::sort(ordem.begin(), ordem.end(),
            [&](std::size_t a, std::size_t b) { return deslocamentos[a] < deslocamentos[b]; });
  std::vector<PosicaoTexto> posicoes(deslocamentos.size());
  PosicaoTexto pos;
  std::size_t i = 0;
  for (const std::size_t k : ordem) {
    for (; i < deslocamentos[k] && i < t.size(); ++i) {
      if (t[i] == u'\n') {
        ++pos.linha;
        pos.coluna = 1;
      } else if (!(EhBaixa(t[i]) && i > 0 && EhAlta(t[i - 1]))) {
        ++pos.coluna;
      }
    }
    posicoes[k] = pos;
    posicoes[k].deslocamento = deslocamentos[k];
  }
  return posicoes;
}

TipoMembro Tipo(detalhe::ValorJson::Tipo t) {
  switch (t) {
    case detalhe::ValorJson::Tipo::Ausente: return TipoMembro::Ausente;
    case detalhe::ValorJson::Tipo::Nulo: return TipoMembro::Nulo;
    case detalhe::ValorJson::Tipo::Falso:
    case detalhe::ValorJson::Tipo::Verdadeiro: return TipoMembro::Booleano;
    case detalhe::ValorJson::Tipo::Inteiro:
    case detalhe::ValorJson::Tipo::Natural:
    case detalhe::ValorJson::Tipo::Longo:
    case detalhe::ValorJson::Tipo::Real: return TipoMembro::Numero;
    case detalhe::ValorJson::Tipo::Texto: return TipoMembro::Texto;
    case detalhe::ValorJson::Tipo::Objeto: return TipoMembro::Objeto;
    case detalhe::ValorJson::Tipo::Lista: return TipoMembro::Lista;
  }
  return TipoMembro::Ausente;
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
  MembroDesconhecido m{std::u16string(nome), {}, false, {}, {}};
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
  switch (kTiposCampos[i]) {
    case TipoCampo::Inteiro: return u"an Integer";
    case TipoCampo::Booleano: return u"a Boolean";
    case TipoCampo::Texto: break;
  }
  return u"a text";
}

std::u16string_view ComArtigo(RaizParametros r) {
  switch (r) {
    case RaizParametros::Lista: return u"an array";
    case RaizParametros::Texto: return u"a string";
    case RaizParametros::Numero: return u"a number";
    case RaizParametros::Booleano: return u"a boolean";
    case RaizParametros::Nenhuma:
    case RaizParametros::Nulo:
    case RaizParametros::Objeto: break;
  }
  return u"an object";
}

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
      s += Juntar({u" is ", Excerto(c.texto), u", a number with a fraction or an exponent, which ",
                   TipoCampo(i), u" field does not take"});
      break;
    case MotivoParada::ObjetoOuLista:
      s += Juntar({u" is ", c.tipo == TipoMembro::Objeto ? u"an object" : u"an array",
                   u", which no field takes"});
      break;
    case MotivoParada::TextoSemNumero:
      s += Juntar({u" is ", Excerto(c.texto), u", a string that reads as no number or boolean"});
      break;
    case MotivoParada::Nenhum:
    case MotivoParada::RaizNaoObjeto: break;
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

// The Integer and Boolean fields the mapping read, where it read them
// otherwise than the text writes them: a string read as a number or boolean
// (a note), a whole number beyond 32 bits of which the field keeps the low
// ones (a warning, since the value changed).
void AnotarLeiturasDeNumeros(DiagnosticoParametros& d, const detalhe::LeituraJson& l) {
  std::array<std::u16string, kNumeroCampos> mapeados;
  std::size_t k = 0;
  VisitarCampos(d.parametros, [&](std::u16string_view, const auto& valor) {
    detalhe::AnexarValorJson(mapeados[k++], valor);
  });
  for (std::size_t i = 0; i < d.campos_mapeados && i < kNumeroCampos; ++i) {
    if (kTiposCampos[i] == TipoCampo::Texto) continue;
    const detalhe::ValorJson& membro = l.membros[i];
    const bool texto = membro.tipo == detalhe::ValorJson::Tipo::Texto;
    const detalhe::ValorJson lido = texto ? detalhe::LerEscalar(membro.texto) : membro;
    const std::u16string_view campo = kNomesCampos[i];
    if (texto) {
      d.avisos.push_back({Gravidade::Nota, CodigoAviso::NumeroEmTexto, campo,
                          Juntar({campo, u" is given as the string ", Citar(membro.texto),
                                  u", which the mapping reads as ", mapeados[i],
                                  u" (JSON needs no quotes around numbers and booleans)"})});
    }
    if (kTiposCampos[i] != TipoCampo::Inteiro) continue;
    const std::u16string numero =
        lido.tipo == detalhe::ValorJson::Tipo::Natural   ? Decimal(lido.natural)
        : lido.tipo == detalhe::ValorJson::Tipo::Inteiro ? Decimal(lido.inteiro)
        : lido.tipo == detalhe::ValorJson::Tipo::Longo   ? Excerto(lido.texto)
                                                         : mapeados[i];
    if (numero == mapeados[i]) continue;
    d.avisos.push_back({Gravidade::Aviso, CodigoAviso::InteiroTruncado, campo,
                        Juntar({campo, u" is ", numero, u", which does not fit a 32-bit integer: ",
                                u"the mapping keeps its low 32 bits, ", mapeados[i]})});
  }
}

}  // namespace

bool DiagnosticoParametros::TemAvisos() const {
  return std::any_of(avisos.begin(), avisos.end(),
                     [](const Aviso& a) { return a.gravidade == Gravidade::Aviso; });
}

DiagnosticoParametros DiagnosticarParametros(std::u16string_view texto) {
  DiagnosticoParametros d;
  const detalhe::MapeamentoJson m(texto, true);
  const detalhe::LeituraJson& l = m.Leitura();
  d.raiz = l.raiz;
  d.consumido = l.consumido;
  // Every place the diagnosis names, found at once: where the reader gave
  // up or what follows the value, then the members of the fields, then the
  // unknown ones.
  std::vector<std::size_t> lugares = {d.raiz == RaizParametros::Nenhuma ? l.posicao_erro : l.resto};
  for (const detalhe::ValorJson& v : l.membros) lugares.push_back(v.nome);
  lugares.insert(lugares.end(), l.desconhecidos_em.begin(), l.desconhecidos_em.end());
  const std::vector<PosicaoTexto> posicoes = Posicoes(texto, lugares);
  if (d.raiz == RaizParametros::Nenhuma) {
    d.erro_em = posicoes[0];
    // The reader's sentence as a clause: "Invalid value." becomes "invalid value".
    for (const char* c = l.motivo_erro; *c != '\0'; ++c) d.erro += static_cast<char16_t>(*c);
    if (!d.erro.empty() && d.erro.back() == u'.') d.erro.pop_back();
    if (!d.erro.empty()) d.erro[0] = Minuscula(d.erro[0]);
  } else if (l.resto < texto.size()) {
    d.resto_em = posicoes[0];
    d.resto = texto.substr(l.resto);
  }

  d.campos_mapeados = m.CamposMapeados();
  d.motivo = m.Motivo();
  for (std::size_t i = 0; i < kNumeroCampos; ++i) {
    CampoDiagnostico& c = d.campos[i];
    const detalhe::ValorJson& v = l.membros[i];
    c.nome = kNomesCampos[i];
    c.tipo = Tipo(v.tipo);
    if (c.tipo != TipoMembro::Ausente) {
      c.texto = texto.substr(v.inicio, v.fim - v.inicio);
      c.posicao = posicoes[1 + i];
      c.membro = {v.nome, v.fim};
    }
    if (d.raiz != RaizParametros::Objeto || i > d.campos_mapeados) {
      c.estado = EstadoCampo::NaoLido;
    } else if (i == d.campos_mapeados) {
      c.estado = d.Parou() ? EstadoCampo::Parada : EstadoCampo::NaoLido;
    } else {
      c.estado = c.tipo == TipoMembro::Ausente ? EstadoCampo::Ausente : EstadoCampo::Mapeado;
    }
  }
  d.desconhecidos.reserve(l.desconhecidos.size());
  std::vector<std::size_t> linha;
  for (std::size_t k = 0; k < l.desconhecidos.size(); ++k) {
    d.desconhecidos.push_back(Desconhecido(l.desconhecidos[k], linha));
    d.desconhecidos.back().posicao = posicoes[1 + kNumeroCampos + k];
    d.desconhecidos.back().membro = {l.desconhecidos_em[k], l.desconhecidos_fim[k]};
  }
  for (const detalhe::LeituraJson::Repetido& r : l.repetidos) {
    d.campos[r.campo].repetidos.push_back({r.nome, r.fim});
  }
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
  d.forma_db2 = UsaFormaDB2(p);
  d.ramos = RamosDaConsulta(p);
  ConsultaRastreada consulta = ComporComProveniencia(p);

  auto avisar = [&d](CodigoAviso c, std::u16string mensagem) {
    d.avisos.push_back({Gravidade::Aviso, c, {}, std::move(mensagem)});
  };
  if (d.raiz == RaizParametros::Nenhuma) {
    avisar(CodigoAviso::TextoNaoJson,
           Juntar({u"the text is no JSON (line ", Decimal(d.erro_em.linha), u", column ",
                   Decimal(d.erro_em.coluna), u": ", d.erro,
                   DicaNaoJson(texto, d.erro_em.deslocamento),
                   u"), so it reads as null and every field keeps its default"}));
    d.avisos.back().posicao = d.erro_em;
  } else if (d.raiz == RaizParametros::Nulo) {
    avisar(CodigoAviso::RaizNula, u"the text is null: every field keeps its default");
    d.avisos.back().posicao = PosicaoTexto{};
  }
  if (!d.resto.empty()) {
    avisar(CodigoAviso::TextoAposValor,
           Juntar({u"text follows the first JSON value at line ", Decimal(d.resto_em.linha),
                   u", column ", Decimal(d.resto_em.coluna), u" and is ignored: ",
                   Citar(SemBrancosFinais(d.resto))}));
    d.avisos.back().posicao = d.resto_em;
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
    d.avisos.push_back({membro.campo.empty() ? Gravidade::Nota : Gravidade::Aviso,
                        CodigoAviso::MembroDesconhecido, membro.campo, std::move(s)});
    d.avisos.back().posicao = membro.posicao;
  }
  // The findings about the record's values, in the order of their fields.
  const auto campos = static_cast<std::ptrdiff_t>(d.avisos.size());
  AnotarLeiturasDeNumeros(d, l);
  detalhe::VerificarParametros(p, d.avisos);
  detalhe::AnotarSemEfeito(p, consulta, d.avisos);
  // In place, stable: a few findings a field, and a sort that allocates
  // (std::stable_sort) would give up its buffer silently when memory runs out.
  auto ordem = [](const Aviso& a) {
    return std::find(kNomesCampos.begin(), kNomesCampos.end(), a.campo) - kNomesCampos.begin();
  };
  for (auto i = d.avisos.begin() + campos; i != d.avisos.end(); ++i) {
    std::rotate(
        std::upper_bound(d.avisos.begin() + campos, i, *i,
                         [&](const Aviso& a, const Aviso& b) { return ordem(a) < ordem(b); }),
        i, i + 1);
  }
  d.proveniencias = std::move(consulta.proveniencias);
  for (auto a = d.avisos.begin() + campos; a != d.avisos.end(); ++a) {
    const auto i = std::find(kNomesCampos.begin(), kNomesCampos.end(), a->campo);
    if (i != kNomesCampos.end())
      a->posicao = d.campos[std::size_t(i - kNomesCampos.begin())].posicao;
  }
  for (Aviso& a : d.avisos) {
    if (a.campo.empty()) continue;
    for (std::size_t k = 0; k < d.proveniencias.size(); ++k) {
      if (d.proveniencias[k].campo == a.campo) a.proveniencias.push_back(k);
    }
  }
  return d;
}

std::u16string_view NomeCodigo(CodigoAviso codigo) {
  switch (codigo) {
#define QVCONSULTA_NOME(codigo, rejeita, sem_efeito) \
  case CodigoAviso::codigo: return u"" #codigo;
    QVCONSULTA_CODIGOS_AVISO(QVCONSULTA_NOME)
#undef QVCONSULTA_NOME
  }
  return {};
}

std::u16string_view NomeMotivo(MotivoParada motivo) {
  switch (motivo) {
#define QVCONSULTA_NOME(motivo) \
  case MotivoParada::motivo: return u"" #motivo;
    QVCONSULTA_MOTIVOS_PARADA(QVCONSULTA_NOME)
#undef QVCONSULTA_NOME
  }
  return {};
}

}  // namespace qvconsulta
