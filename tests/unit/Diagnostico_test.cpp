/*
 * Tests the diagnosis of a parameter text and its JSON form. The diagnosis reads the text once as
 * the mapping does, and tells where the mapping stops, where each member stands, which names are
 * unknown and what the resulting query will suffer from. Most cases start from one clean text,
 * swap members of it through Texto and compare the report with a table. Others hold the report
 * against the record, the composed query or the traced composition made from the same text. The
 * JSON form is parsed back and compared with the report it came from.
 */
#include "qvconsulta/Diagnostico.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <rapidjson/encodings.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "qvconsulta/interno/ValoresJson.h"
#include "qvconsulta/uConsulta.h"
#include "support/Golden.h"
#include "support/RegistroCheio.h"
#include "support/Texto.h"

namespace qvconsulta {
namespace {

using teste::LerArquivo;
using teste::U16;
using teste::U8;

// A text that draws no finding: every member given, a period, a company
// filter and a deduction expression.
const teste::Membros kLimpo = teste::MembrosDe(TConsultaGeralPar{
    .EmpresaRevenda = u"1.2", .DeducoesVeiculos = u"sum(0)", .Periodo = u"'a' and 'b'"});

using teste::Trocas;

// The clean text with some members given other values (nullopt drops one).
std::u16string Texto(const Trocas& trocas = {}) { return teste::ObjetoDe(kLimpo, trocas); }

// Gives the field's place in the record's order, which is also its index in the diagnosis' list of
// fields. A name not in the table gives the table's length, no valid index, so callers must pass a
// field's exact name.
std::size_t Indice(std::u16string_view campo) {
  return static_cast<std::size_t>(
      std::find(std::begin(kNomesCampos), std::end(kNomesCampos), campo) -
      std::begin(kNomesCampos));
}

// The parameter texts of the golden cases, in the order of their names, without their queries.
// Throws when the folder holds no case or a text is not UTF-8, so the tests that loop over them
// cannot pass on an empty list.
std::vector<std::u16string> Golden() {
  std::vector<std::u16string> textos;
  for (const teste::CasoGolden& caso : teste::CasosGolden(QVCONSULTA_GOLDEN_DIR)) {
    textos.push_back(U16(caso.json));
  }
  return textos;
}

TEST(DiagnosticarParametros, CleanTextsDrawNoFinding) {
  const std::u16string db2 = U16(LerArquivo(std::string(QVCONSULTA_GOLDEN_DIR) + "/db2.json"));
  for (const std::u16string& t : {Texto(), db2}) {
    SCOPED_TRACE(U8(t));
    const DiagnosticoParametros d = DiagnosticarParametros(t);
    EXPECT_EQ(d.raiz, RaizParametros::Objeto);
    EXPECT_FALSE(d.Parou());
    EXPECT_EQ(d.campos_mapeados, kNumeroCampos);
    EXPECT_TRUE(d.parada.empty());
    EXPECT_TRUE(d.resto.empty());
    EXPECT_TRUE(d.desconhecidos.empty());
    // Each finding is a failure of its own, so that the output shows the message of every one
    // drawn instead of a mere count.
    for (const Aviso& a : d.avisos) ADD_FAILURE() << U8(a.mensagem);
    for (const CampoDiagnostico& c : d.campos)
      EXPECT_EQ(c.estado, EstadoCampo::Mapeado) << U8(c.nome);
  }
}

// Fields are mapped in the record's order up to the first one that cannot be read. Without
// EmpresaPadrao, at index 1, one field is mapped, index 1 is the stop, the fields after it stay
// unread and kNumeroCampos - 2 given members are ignored.
TEST(DiagnosticarParametros, TellsWhereAndWhyTheMappingStops) {
  struct Caso {
    Trocas trocas;
    std::u16string_view campo;
    MotivoParada motivo;
    std::u16string_view texto;  // the stop member's value as written
  };
  // A number counts as a fraction by how it is written, not by its value: 1.0 and 1e2 stop an
  // Integer or Boolean field although both are whole. 1e309, beyond a double's range, is a
  // fraction too and not a reading error, and numbers inside strings follow the same rule.
  const Caso casos[] = {
      {{{u"EmpresaPadrao", std::nullopt}}, u"EmpresaPadrao", MotivoParada::MembroAusente, u""},
      {{{u"ConsiderarRevenda", std::nullopt}},
       u"ConsiderarRevenda",
       MotivoParada::MembroAusente,
       u""},
      {{{u"OutrosServicosDevolucao", u"null"}},
       u"OutrosServicosDevolucao",
       MotivoParada::Nulo,
       u"null"},
      {{{u"VendaDireta", u"1.0"}}, u"VendaDireta", MotivoParada::Fracao, u"1.0"},
      {{{u"EmpresaPadrao", u"1e2"}}, u"EmpresaPadrao", MotivoParada::Fracao, u"1e2"},
      {{{u"EmpresaPadrao", u"\"1.5\""}}, u"EmpresaPadrao", MotivoParada::Fracao, u"\"1.5\""},
      {{{u"EmpresaPadrao", u"1e309"}}, u"EmpresaPadrao", MotivoParada::Fracao, u"1e309"},
      {{{u"VendaDireta", u"\"-1e400\""}}, u"VendaDireta", MotivoParada::Fracao, u"\"-1e400\""},
      {{{u"EmpresaPadrao", u"{\"a\": [1]}"}},
       u"EmpresaPadrao",
       MotivoParada::ObjetoOuLista,
       u"{\"a\": [1]}"},
      {{{u"nf_honda", u"[true]"}}, u"nf_honda", MotivoParada::ObjetoOuLista, u"[true]"},
      {{{u"EmpresaPadrao", u"\"abc\""}},
       u"EmpresaPadrao",
       MotivoParada::TextoSemNumero,
       u"\"abc\""},
      {{{u"RevendaPadrao", u"\"\""}}, u"RevendaPadrao", MotivoParada::TextoSemNumero, u"\"\""},
      // A text field stops only at an object or an array.
      {{{u"Departamento", u"{}"}}, u"Departamento", MotivoParada::ObjetoOuLista, u"{}"},
      {{{u"Periodo3", u"[\"x\"]"}}, u"Periodo3", MotivoParada::ObjetoOuLista, u"[\"x\"]"},
  };
  for (const Caso& c : casos) {
    const std::u16string t = Texto(c.trocas);
    SCOPED_TRACE(U8(t));
    const DiagnosticoParametros d = DiagnosticarParametros(t);
    const std::size_t i = Indice(c.campo);
    // The checks below describe a stop, so a text that maps in full ends the test here.
    ASSERT_TRUE(d.Parou());
    EXPECT_EQ(d.motivo, c.motivo);
    EXPECT_EQ(d.campos_mapeados, i);
    // The value is kept as it stands in the text, a string with its quotes; a missing member
    // leaves it empty.
    EXPECT_EQ(d.campos[i].texto, c.texto);
    // Every field after the stop is given in the clean text, and ignored.
    EXPECT_EQ(d.membros_ignorados, kNumeroCampos - 1 - i);
    EXPECT_NE(d.parada.find(c.campo), std::u16string::npos) << U8(d.parada);
    for (std::size_t j = 0; j < kNumeroCampos; ++j) {
      const EstadoCampo esperado = j < i    ? EstadoCampo::Mapeado
                                   : j == i ? EstadoCampo::Parada
                                            : EstadoCampo::NaoLido;
      EXPECT_EQ(d.campos[j].estado, esperado) << U8(kNomesCampos[j]);
    }
  }
}

TEST(DiagnosticarParametros, SaysWhatATextThatIsNoObjectIs) {
  struct Caso {
    std::u16string_view texto;
    RaizParametros raiz;
    std::size_t linha, coluna;  // of the reader's error, for texts that are no JSON
    std::u16string_view dica;   // in the warning, when there is one
  };
  const Caso casos[] = {
      {u"", RaizParametros::Nenhuma, 1, 1, u"empty"},
      {u" \n\t", RaizParametros::Nenhuma, 2, 2, u"empty"},
      {u"{\"ConsiderarRevenda\": 1", RaizParametros::Nenhuma, 1, 24, u""},
      {u"{\n  'Periodo': 1}", RaizParametros::Nenhuma, 2, 3, u"double quotes"},
      {u"\uFEFF{}", RaizParametros::Nenhuma, 1, 1, u"byte order mark"},
      {u"nao json", RaizParametros::Nenhuma, 1, 2, u""},
      {u"null", RaizParametros::Nulo, 0, 0, u""},
      {u"[1, 2]", RaizParametros::Lista, 0, 0, u""},
      {u"\"{}\"", RaizParametros::Texto, 0, 0, u""},
      {u" -5", RaizParametros::Numero, 0, 0, u""},
      {u"/* x */ false", RaizParametros::Booleano, 0, 0, u""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(U8(c.texto));
    const DiagnosticoParametros d = DiagnosticarParametros(c.texto);
    EXPECT_EQ(d.raiz, c.raiz);
    // Whatever the root is, when it is no object the record keeps its defaults and no field counts
    // as read.
    EXPECT_EQ(d.parametros, TConsultaGeralPar{});
    for (const CampoDiagnostico& campo : d.campos) EXPECT_EQ(campo.estado, EstadoCampo::NaoLido);
    // front() on an empty list is undefined, so the test must end here when there is no finding.
    ASSERT_FALSE(d.avisos.empty());
    const Aviso& primeiro = d.avisos.front();
    if (c.raiz == RaizParametros::Nenhuma) {
      EXPECT_FALSE(d.erro.empty());
      EXPECT_EQ(d.erro_em.linha, c.linha);
      EXPECT_EQ(d.erro_em.coluna, c.coluna);
      EXPECT_EQ(primeiro.codigo, CodigoAviso::TextoNaoJson);
      EXPECT_NE(primeiro.mensagem.find(c.dica), std::u16string::npos) << U8(primeiro.mensagem);
      // A text that is no JSON is reported as an error and a finding, not as a stop of the
      // mapping.
      EXPECT_FALSE(d.Parou());
    } else if (c.raiz == RaizParametros::Nulo) {
      // A null root is no stop either: it draws a finding, whereas an array, a string, a number or
      // a Boolean at the root makes Parou() true.
      EXPECT_EQ(primeiro.codigo, CodigoAviso::RaizNula);
      EXPECT_FALSE(d.Parou());
    } else {
      // Any other root makes the mapping fail at once.
      EXPECT_EQ(d.motivo, MotivoParada::RaizNaoObjeto);
      EXPECT_FALSE(d.parada.empty());
    }
  }
}

TEST(DiagnosticarParametros, ReportsWhatFollowsTheFirstValue) {
  const std::u16string t = Texto();
  struct Caso {
    std::u16string sufixo;
    std::u16string_view resto;
    std::size_t linha, coluna;
  };
  const Caso casos[] = {
      {u"", u"", 0, 0},
      {u" // the end\n /* really */ \r\n", u"", 0, 0},
      {u"  trailing", u"trailing", 1, t.size() + 3},
      {u"\n\n  {\"Periodo\": \"x\"}", u"{\"Periodo\": \"x\"}", 3, 3},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(U8(c.sufixo));
    const DiagnosticoParametros d = DiagnosticarParametros(t + c.sufixo);
    // What was consumed ends right after the closing brace, before the blanks and comments that
    // follow it.
    EXPECT_EQ(d.consumido, t.size());
    EXPECT_EQ(d.resto, c.resto);
    const bool avisado = std::any_of(d.avisos.begin(), d.avisos.end(), [](const Aviso& a) {
      return a.codigo == CodigoAviso::TextoAposValor;
    });
    EXPECT_EQ(avisado, !c.resto.empty());
    if (c.resto.empty()) continue;
    EXPECT_EQ(d.resto_em.linha, c.linha);
    EXPECT_EQ(d.resto_em.coluna, c.coluna);
    // The rest runs to the end of the text, so its offset is the whole length less its own: for "
    // trailing" that is 10 - 8, two units past the value.
    EXPECT_EQ(d.resto_em.deslocamento, t.size() + c.sufixo.size() - c.resto.size());
  }
}

TEST(DiagnosticarParametros, KeepsEachMembersValueAsWritten) {
  const std::u16string t = Texto({
      {u"ConsiderarRevenda", u"7"},
      {u"EmpresaPadrao", u"\"12abc\""},
      {u"VendasInternas", u"2"},
      {u"Periodo", u"\"\\u0027a\\u0027 and 'b'\""},
  });
  // Blanks and comments between the name, the colon and the value are no part of it.
  std::u16string com_comentarios = t;
  // The first ": 7" belongs to ConsiderarRevenda, the first member written. The line feed after
  // "// d" is needed, as it ends the comment; without it the value would be part of the comment.
  com_comentarios.replace(com_comentarios.find(u": 7"), 3, u" /* c */ : // d\n 7");
  const DiagnosticoParametros d = DiagnosticarParametros(com_comentarios);
  ASSERT_FALSE(d.Parou());
  EXPECT_EQ(d.campos[0].texto, u"7");
  EXPECT_EQ(d.campos[0].tipo, TipoMembro::Numero);
  EXPECT_EQ(d.parametros.ConsiderarRevenda, 7);
  // The text keeps the whole string as written, while the record gets 12, the number the string
  // begins with.
  EXPECT_EQ(d.campos[1].texto, u"\"12abc\"");
  EXPECT_EQ(d.campos[1].tipo, TipoMembro::Texto);
  EXPECT_EQ(d.parametros.EmpresaPadrao, 12);
  EXPECT_EQ(d.campos[3].texto, u"2");
  // A Boolean field takes a number as well: 2, not being zero, reads as true.
  EXPECT_TRUE(d.parametros.VendasInternas);
  EXPECT_EQ(d.campos[Indice(u"Periodo")].texto, u"\"\\u0027a\\u0027 and 'b'\"");
  EXPECT_EQ(d.parametros.Periodo, u"'a' and 'b'");
  EXPECT_EQ(d.campos[Indice(u"Periodo2")].tipo, TipoMembro::Texto);
}

TEST(DiagnosticarParametros, PlacesEveryMemberAndFindingInTheText) {
  // Columns count code points: the emoji before "periodo" is one, and so is
  // the tab; a line ends at a line feed alone.
  const std::u16string t =
      u"{\"ConsiderarRevenda\": 1,\r\n"
      u" \"EmpresaPadrao\": 0, \"RevendaPadrao\": 0,\n"
      u"\t\"VendasInternas\": false, \"Separa_Val_Industrializacao\": false, \"nf_honda\": false,\n"
      u"  \"Nao_Subtrair_Franquia\": false, \"SomarPCC_Servicos\": false, \"VendaDireta\": false,\n"
      u"  \"OutrosServicos\": false, \"OutrosServicosDevolucao\": false, \"DeducoesVeiculos\": \"0\",\n"
      u"  /* \U0001F600 */ \"periodo\": \"'a' and 'b'\"}";
  const DiagnosticoParametros d = DiagnosticarParametros(t);
  // Text members may be missing without a stop: EmpresaRevenda and others are absent here and the
  // mapping still goes through. Integer and Boolean members must all be given, so a new field of
  // either kind has to be added to the text above.
  ASSERT_FALSE(d.Parou()) << U8(d.parada) << ": the text above lists every Integer and Boolean "
                          << "member; write the new one into it";
  struct Lugar {
    std::u16string_view campo;
    std::size_t linha, coluna;
  };
  for (const Lugar& l : {Lugar{u"ConsiderarRevenda", 1, 2}, Lugar{u"EmpresaPadrao", 2, 2},
                         Lugar{u"RevendaPadrao", 2, 22}, Lugar{u"VendasInternas", 3, 2},
                         Lugar{u"DeducoesVeiculos", 5, 62}}) {
    SCOPED_TRACE(U8(l.campo));
    const CampoDiagnostico& c = d.campos[Indice(l.campo)];
    // The position is optional and is dereferenced below, so its absence must end the test.
    ASSERT_TRUE(c.posicao);
    EXPECT_EQ(c.posicao->linha, l.linha);
    EXPECT_EQ(c.posicao->coluna, l.coluna);
    // A member's position is that of the opening quote of its name, not of the name's first
    // letter.
    EXPECT_EQ(t[c.posicao->deslocamento], u'"');
    EXPECT_EQ(t.substr(c.posicao->deslocamento + 1, l.campo.size()), l.campo);
  }
  // Names match by exact letter case: "periodo" is an unknown member, so the field Periodo stays
  // at its default and has no place in the text.
  EXPECT_FALSE(d.campos[Indice(u"Periodo")].posicao);
  ASSERT_EQ(d.desconhecidos.size(), 1u);
  EXPECT_EQ(d.desconhecidos[0].posicao.linha, 6u);
  // Two blanks, the comment and one more blank come before the quote, ten code points in all.
  // Counted in UTF-16 units the emoji would be two, and the column 12.
  EXPECT_EQ(d.desconhecidos[0].posicao.coluna, 11u);
  // A finding points at its member, and at none when its field has none.
  bool desconhecido = false, sem_efeito = false, periodo = false;
  for (const Aviso& a : d.avisos) {
    SCOPED_TRACE(U8(a.mensagem));
    if (a.codigo == CodigoAviso::MembroDesconhecido) {
      desconhecido = true;
      ASSERT_TRUE(a.posicao);
      EXPECT_EQ(a.posicao->deslocamento, d.desconhecidos[0].posicao.deslocamento);
    } else if (a.codigo == CodigoAviso::SemEfeito) {
      sem_efeito = true;
      // The text gives ConsiderarRevenda as 1 but no EmpresaRevenda, so there is no company filter
      // for it to act on.
      EXPECT_EQ(a.campo, u"ConsiderarRevenda");
      ASSERT_TRUE(a.posicao);
      EXPECT_EQ(a.posicao->linha, 1u);
    } else if (a.codigo == CodigoAviso::PeriodoVazio) {
      periodo = true;
      EXPECT_FALSE(a.posicao);
    }
  }
  // The loop checks only the findings it meets, so this makes sure that all three were there.
  EXPECT_TRUE(desconhecido && sem_efeito && periodo);
}

TEST(DiagnosticarParametros, KnowsTheExtentOfEveryMember) {
  // Read by both parsers: as it stands, and nested deeper than the recursive
  // one reads, which leaves the reading to the iterative one.
  const std::u16string fundo = std::u16string(40, u'[') + std::u16string(40, u']');
  for (const std::u16string_view aninhado :
       {std::u16string_view(u"[]"), std::u16string_view(fundo)}) {
    SCOPED_TRACE(aninhado.size());
    // ConsiderarRevenda holds a fraction, so the mapping stops at the very first field. The
    // extents come from the reading and not from the mapping, and are expected for the later
    // fields all the same.
    const std::u16string t =
        u"{\"EmpresaPadrao\": 5, \"x\" /* c */ : {\"a\": [1, {\"b\": 2}]},\n"
        u" \"Periodo\": \"a\", \"y\": \"s\", \"Periodo\" : \"b\" , \"z\": " +
        std::u16string(aninhado) +
        u", \"\\u0077\": true, \"Times\": {}, \"Times\": \"1.2\",\n"
        u" \"ConsiderarRevenda\": -1.5e3, \"Times\": [[1]] /* d */}";
    const DiagnosticoParametros d = DiagnosticarParametros(t);
    ASSERT_EQ(d.raiz, RaizParametros::Objeto);
    // An interval is half-open: fim is one past the member's last unit, so the length is fim -
    // inicio.
    const auto trecho = [&t](const Intervalo& i) {
      return U8(t.substr(i.inicio, i.fim - i.inicio));
    };
    EXPECT_EQ(trecho(d.campos[Indice(u"EmpresaPadrao")].membro), "\"EmpresaPadrao\": 5");
    EXPECT_EQ(trecho(d.campos[Indice(u"ConsiderarRevenda")].membro),
              "\"ConsiderarRevenda\": -1.5e3");
    // When a name repeats, the last member is the one that counts, and the earlier ones are listed
    // in the order of the text. Times occurs as {}, "1.2" and [[1]]: the array is its member, and
    // the other two are its repeats.
    const CampoDiagnostico& periodo = d.campos[Indice(u"Periodo")];
    EXPECT_EQ(trecho(periodo.membro), "\"Periodo\" : \"b\"");
    ASSERT_EQ(periodo.repetidos.size(), 1u);
    EXPECT_EQ(trecho(periodo.repetidos[0]), "\"Periodo\": \"a\"");
    const CampoDiagnostico& times = d.campos[Indice(u"Times")];
    EXPECT_EQ(trecho(times.membro), "\"Times\": [[1]]");
    ASSERT_EQ(times.repetidos.size(), 2u);
    EXPECT_EQ(trecho(times.repetidos[0]), "\"Times\": {}");
    EXPECT_EQ(trecho(times.repetidos[1]), "\"Times\": \"1.2\"");
    EXPECT_TRUE(d.campos[Indice(u"Transacoes")].repetidos.empty());
    // A field without a member keeps the default interval.
    EXPECT_EQ(d.campos[Indice(u"Transacoes")].membro, Intervalo{});
    // Only members of the root object count: x, y, z and the one whose name is an escape. The
    // names "a" and "b" nested inside x's value are not listed.
    ASSERT_EQ(d.desconhecidos.size(), 4u);
    EXPECT_EQ(trecho(d.desconhecidos[0].membro), "\"x\" /* c */ : {\"a\": [1, {\"b\": 2}]}");
    EXPECT_EQ(trecho(d.desconhecidos[1].membro), "\"y\": \"s\"");
    EXPECT_EQ(trecho(d.desconhecidos[2].membro), "\"z\": " + U8(aninhado));
    // The extent covers the member as written, with the escape in its name left undecoded.
    EXPECT_EQ(trecho(d.desconhecidos[3].membro), "\"\\u0077\": true");
    for (const MembroDesconhecido& m : d.desconhecidos) {
      EXPECT_EQ(m.membro.inicio, m.posicao.deslocamento);
    }
  }
  // A root array's items are no members.
  EXPECT_TRUE(DiagnosticarParametros(u"[1, [2], {\"a\": 3}]").desconhecidos.empty());
}

TEST(DiagnosticarParametros, EachFindingNamesTheSpansOfItsField) {
  const DiagnosticoParametros d = DiagnosticarParametros(Texto({{u"Periodo", u"\"\""}}));
  // Composing the same record with tracing must give the very same spans. This is what lets the
  // findings' indices into d.proveniencias be checked below against the text in c.sql.
  const ConsultaRastreada c = ComporComProveniencia(d.parametros);
  EXPECT_EQ(d.proveniencias, c.proveniencias);
  const auto periodo = std::find_if(d.avisos.begin(), d.avisos.end(), [](const Aviso& a) {
    return a.codigo == CodigoAviso::PeriodoVazio;
  });
  ASSERT_NE(periodo, d.avisos.end());
  // One empty span in each branch, where the period goes.
  ASSERT_EQ(periodo->proveniencias.size(), d.ramos.size());
  // A finding holds indices into the diagnosis' list of spans, not copies of them. For an empty
  // value a span begins where it ends, and still marks the place right after "between " where the
  // period would stand.
  for (const std::size_t k : periodo->proveniencias) {
    EXPECT_EQ(d.proveniencias[k].campo, u"Periodo");
    EXPECT_EQ(d.proveniencias[k].inicio, d.proveniencias[k].fim);
    EXPECT_TRUE(c.sql.substr(0, d.proveniencias[k].inicio).ends_with(u"between "));
  }
}

TEST(DiagnosticarParametros, HintsAtTheFieldAnUnknownMemberMeans) {
  struct Caso {
    std::u16string_view nome;
    std::u16string_view campo;  // empty: no hint
    bool so_caixa;
  };
  // An edit adds, drops or changes one letter, with letter case set aside. "ndasInternas" lacks
  // two letters of VendasInternas and gets the hint; "sInternas" lacks five and gets none.
  // "Departamento__" has two letters too many and still gets it, "Departamento___" with three does
  // not. so_caixa is true only in the rows where letter case is the sole difference.
  const Caso casos[] = {
      {u"empresaPadrao", u"EmpresaPadrao", true},
      {u"PERIODO", u"Periodo", true},
      {u"NF_Honda", u"nf_honda", true},
      {u"Time", u"Times", false},
      {u"TransacaoDescLivreDevolucao", u"Transacao_DescLivreDevolucao", false},
      {u"BancoDeDados", u"BancoDados", false},
      {u"Comentario", u"", false},
      {u"Per", u"", false},
      // Two edits at most, wherever they are and whatever the letter case.
      {u"ndasInternas", u"VendasInternas", false},
      {u"xxTimes", u"Times", false},
      {u"sInternas", u"", false},
      {u"Trasnacoes", u"Transacoes", false},
      {u"xeriodo2x", u"Periodo2", false},
      {u"VENDADIRETAS", u"VendaDireta", false},
      {u"Per\u00EDodos", u"Periodo", false},
      {u"TimesABC", u"", false},
      {u"BancoXXXos", u"", false},
      {u"Departamento__", u"Departamento", false},
      {u"Departamento___", u"", false},
      // Of fields equally close, the first in the record's order.
      {u"Periodoxx", u"Periodo", false},
      {u"Periodo9", u"Periodo", false},
      // A name in another letter case wins over a closer field before it.
      {u"PERIODO3", u"Periodo3", true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(U8(c.nome));
    std::u16string t = Texto();
    // Goes in right after the opening brace, ahead of the clean members, so the unknown member is
    // the only thing that can draw a finding.
    t.insert(1, u"\"" + std::u16string(c.nome) + u"\": 1, ");
    const DiagnosticoParametros d = DiagnosticarParametros(t);
    ASSERT_EQ(d.desconhecidos.size(), 1u);
    EXPECT_EQ(d.desconhecidos[0].nome, c.nome);
    EXPECT_EQ(d.desconhecidos[0].campo, c.campo);
    EXPECT_EQ(d.desconhecidos[0].so_caixa, c.so_caixa);
    ASSERT_EQ(d.avisos.size(), 1u);
    EXPECT_EQ(d.avisos[0].codigo, CodigoAviso::MembroDesconhecido);
    // A likely misspelling is a warning; a member that resembles no field, a note.
    EXPECT_EQ(d.avisos[0].gravidade, c.campo.empty() ? Gravidade::Nota : Gravidade::Aviso);
  }
  // A name of any length is measured against the fields of about its length
  // only: a long one, even one that starts with a field's name, gets no hint,
  // and its finding quotes it cut short.
  for (const std::u16string& longo :
       {std::u16string(100000, u'x'), u"Periodo" + std::u16string(1 << 20, u'2')}) {
    std::u16string t = Texto();
    t.insert(1, u"\"" + longo + u"\": 1, ");
    const DiagnosticoParametros d = DiagnosticarParametros(t);
    ASSERT_EQ(d.desconhecidos.size(), 1u);
    EXPECT_EQ(d.desconhecidos[0].nome, longo);
    EXPECT_TRUE(d.desconhecidos[0].campo.empty()) << U8(d.desconhecidos[0].campo);
    ASSERT_EQ(d.avisos.size(), 1u);
    EXPECT_EQ(d.avisos[0].gravidade, Gravidade::Nota);
    // The name itself is kept whole, but the message has to stay short however long the name is.
    EXPECT_LT(d.avisos[0].mensagem.size(), 200u);
  }
  // The stop at a missing member names the member that was probably meant.
  const DiagnosticoParametros d =
      DiagnosticarParametros(u"{\"ConsiderarRevenda\": 0, \"empresaPadrao\": 1}");
  EXPECT_EQ(d.motivo, MotivoParada::MembroAusente);
  EXPECT_NE(d.parada.find(u"\"empresaPadrao\""), std::u16string::npos) << U8(d.parada);
}

// A finding reduced to its code and its field, so that a whole list of them compares with a table
// row at once, order included.
struct Achado {
  CodigoAviso codigo;
  std::u16string_view campo;
  bool operator==(const Achado&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Achado.
// Without it a mismatch would show the raw bytes of the struct.
void PrintTo(const Achado& a, std::ostream* os) {
  *os << U8(NomeCodigo(a.codigo)) << '/' << U8(a.campo);
}

// Each row changes the clean text and lists all the findings it must draw, so an unexpected one
// fails as much as a missing one. Findings come in the order of the fields, whatever the order of
// the changes, and one field may draw several.
TEST(DiagnosticarParametros, WarnsAboutTheSqlThatWillResult) {
  using C = CodigoAviso;
  struct Caso {
    Trocas trocas;
    std::vector<Achado> achados;  // in the order of the fields
  };
  // EmpresaRevenda keys take two parts and Departamento and Times keys three: "1..2" has the parts
  // 1, an empty one and 2, hence an empty item and a key too long. The number 4294967297 is 2^32 +
  // 1 and loses its high bits, while both ends of the 32-bit range draw nothing. VendaDireta given
  // as 2^64 must read as true: read as false, it would leave EmpresaPadrao without effect and draw
  // a finding.
  const Caso casos[] = {
      {{{u"Periodo", u"\"\""}}, {{C::PeriodoVazio, u"Periodo"}}},
      {{{u"Periodo2", u"\"'c' and 'd'\""}}, {{C::PeriodoSemPar, u"Periodo2"}}},
      {{{u"Periodo3", u"\"'c' and 'd'\""}}, {{C::PeriodoSemPar, u"Periodo3"}}},
      {{{u"Periodo2", u"\"'c'\""}, {u"Periodo3", u"\"'d'\""}}, {}},
      {{{u"DeducoesVeiculos", u"\"\""}}, {{C::DeducoesVeiculosVazia, u"DeducoesVeiculos"}}},
      {{{u"BancoDados", u"\"db2\""}}, {{C::BancoDadosQuaseDB2, u"BancoDados"}}},
      {{{u"BancoDados", u"\" DB2\""}}, {{C::BancoDadosQuaseDB2, u"BancoDados"}}},
      // Any text other than "DB2" gives the expression form, as an empty one does.
      {{{u"BancoDados", u"\"DB3\""}}, {{C::SemEfeito, u"BancoDados"}}},
      {{{u"BancoDados", u"\"DB2\""}}, {{C::SemEfeito, u"DeducoesVeiculos"}}},
      {{{u"BancoDados", u"\"DB2\""}, {u"DeducoesVeiculos", u"\"\""}}, {}},
      {{{u"LinhasExcluidas", u"\" AND 1 = 1\""}}, {{C::SemEfeito, u"LinhasExcluidas"}}},
      {{{u"EmpresaRevenda", u"\" \\t\""}}, {{C::ListaSemItens, u"EmpresaRevenda"}}},
      {{{u"Departamento", u"\"\\n\""}}, {{C::ListaSemItens, u"Departamento"}}},
      {{{u"EmpresaRevenda", u"\"1.2,,3.4\""}}, {{C::ItemVazio, u"EmpresaRevenda"}}},
      {{{u"EmpresaRevenda", u"\"1.2,\""}}, {{C::ItemVazio, u"EmpresaRevenda"}}},
      {{{u"EmpresaRevenda", u"\"1.2, \""}}, {}},
      {{{u"EmpresaRevenda", u"\"1..2\""}},
       {{C::ItemVazio, u"EmpresaRevenda"}, {C::ChaveLonga, u"EmpresaRevenda"}}},
      {{{u"Departamento", u"\"1.2.\""}}, {{C::ItemVazio, u"Departamento"}}},
      // Two parts are enough for two columns: the trailing dot leaves nothing unused.
      {{{u"EmpresaRevenda", u"\"1.2.\""}}, {{C::ChaveLonga, u"EmpresaRevenda"}}},
      {{{u"EmpresaRevenda", u"\"1.2 OR 1=1\""}},
       {{C::ValorNaoLiteral, u"EmpresaRevenda"}, {C::ChaveCurta, u"EmpresaRevenda"}}},
      {{{u"EmpresaRevenda", u"\"'A'.'B''C',-1.+2\""}}, {}},
      {{{u"EmpresaRevenda", u"\"'A.B'\""}}, {{C::ValorNaoLiteral, u"EmpresaRevenda"}}},
      {{{u"EmpresaRevenda", u"\"'A''.1\""}}, {{C::ValorNaoLiteral, u"EmpresaRevenda"}}},
      {{{u"EmpresaRevenda", u"\"\\\"1. 2\\\"\""}}, {{C::ValorNaoLiteral, u"EmpresaRevenda"}}},
      {{{u"EmpresaRevenda", u"\"1\""}}, {{C::ChaveCurta, u"EmpresaRevenda"}}},
      {{{u"EmpresaRevenda", u"\"1.2.3\""}}, {{C::ChaveLonga, u"EmpresaRevenda"}}},
      {{{u"Departamento", u"\"1.2\""}}, {{C::ChaveCurta, u"Departamento"}}},
      {{{u"Times", u"\"1.2.3\""}}, {{C::TimesNaoFiltra, u"Times"}}},
      {{{u"Times", u"\"x\""}},
       {{C::ValorNaoLiteral, u"Times"}, {C::ChaveCurta, u"Times"}, {C::TimesNaoFiltra, u"Times"}}},
      {{{u"ConsiderarRevenda", u"1"}, {u"EmpresaRevenda", u"\"\""}},
       {{C::SemEfeito, u"ConsiderarRevenda"}}},
      {{{u"ConsiderarRevenda", u"1"}}, {}},
      {{{u"ConsiderarRevenda", u"-1"},
        {u"EmpresaRevenda", u"\"\""},
        {u"Departamento", u"\"1.2.3\""}},
       {}},
      {{{u"EmpresaPadrao", u"3"}, {u"RevendaPadrao", u"-4"}},
       {{C::SemEfeito, u"EmpresaPadrao"}, {C::SemEfeito, u"RevendaPadrao"}}},
      {{{u"EmpresaPadrao", u"3"}, {u"VendaDireta", u"true"}}, {}},
      {{{u"Transacao_DescLivre", u"\"51\""}}, {{C::SemEfeito, u"Transacao_DescLivre"}}},
      {{{u"Transacao_DescLivre", u"\"51\""}, {u"OutrosServicos", u"true"}}, {}},
      {{{u"Transacao_DescLivre", u"\"51\""}, {u"nf_honda", u"true"}}, {}},
      {{{u"Transacao_DescLivreDevolucao", u"\"61\""}},
       {{C::SemEfeito, u"Transacao_DescLivreDevolucao"}}},
      {{{u"Transacao_DescLivreDevolucao", u"\"61\""}, {u"OutrosServicosDevolucao", u"1"}}, {}},
      // Integers and booleans read otherwise than written: a string read as one
      // is a note, a whole number that loses its high bits a warning.
      {{{u"EmpresaPadrao", u"99999999999"}, {u"VendaDireta", u"true"}},
       {{C::InteiroTruncado, u"EmpresaPadrao"}}},
      {{{u"RevendaPadrao", u"4294967297"}, {u"VendaDireta", u"true"}},
       {{C::InteiroTruncado, u"RevendaPadrao"}}},
      {{{u"EmpresaPadrao", u"-2147483649"}, {u"VendaDireta", u"true"}},
       {{C::InteiroTruncado, u"EmpresaPadrao"}}},
      {{{u"EmpresaPadrao", u"-2147483648"},
        {u"RevendaPadrao", u"2147483647"},
        {u"VendaDireta", u"true"}},
       {}},
      {{{u"VendaDireta", u"\"true\""}, {u"EmpresaPadrao", u"\" 5\""}},
       {{C::NumeroEmTexto, u"EmpresaPadrao"}, {C::NumeroEmTexto, u"VendaDireta"}}},
      {{{u"VendaDireta", u"1"}, {u"RevendaPadrao", u"\"4294967297\""}},
       {{C::NumeroEmTexto, u"RevendaPadrao"}, {C::InteiroTruncado, u"RevendaPadrao"}}},
      {{{u"EmpresaPadrao", u"18446744073709551616"}, {u"VendaDireta", u"true"}},
       {{C::InteiroTruncado, u"EmpresaPadrao"}}},
      {{{u"VendaDireta", u"1"}, {u"RevendaPadrao", u"\"-9223372036854775809\""}},
       {{C::NumeroEmTexto, u"RevendaPadrao"}, {C::InteiroTruncado, u"RevendaPadrao"}}},
      {{{u"EmpresaPadrao", u"3"}, {u"VendaDireta", u"18446744073709551616"}}, {}},
      // Fields after a stop keep their defaults, and the warnings are about those.
      {{{u"VendaDireta", u"null"}, {u"EmpresaPadrao", u"3"}},
       {{C::SemEfeito, u"EmpresaPadrao"},
        {C::DeducoesVeiculosVazia, u"DeducoesVeiculos"},
        {C::PeriodoVazio, u"Periodo"}}},
  };
  for (const Caso& c : casos) {
    const std::u16string t = Texto(c.trocas);
    SCOPED_TRACE(U8(t));
    const DiagnosticoParametros d = DiagnosticarParametros(t);
    std::vector<Achado> obtidos;
    for (const Aviso& a : d.avisos) {
      SCOPED_TRACE(U8(a.mensagem));
      obtidos.push_back({a.codigo, a.campo});
      // These four codes are notes, and the others in the table are warnings. The same four are
      // repeated in the check of TemAvisos() below, so a new note code has to go into both.
      const bool nota = a.codigo == C::ChaveCurta || a.codigo == C::ChaveLonga ||
                        a.codigo == C::SemEfeito || a.codigo == C::NumeroEmTexto;
      EXPECT_EQ(a.gravidade, nota ? Gravidade::Nota : Gravidade::Aviso);
      // Each message names the field it is about.
      EXPECT_NE(a.mensagem.find(a.campo), std::u16string::npos);
      // The findings that predict a rejection are those that say so.
      EXPECT_EQ(PreveRejeicao(a.codigo),
                a.mensagem.find(u"rejects the query") != std::u16string::npos);
    }
    EXPECT_EQ(obtidos, c.achados);
    // Notes alone do not make TemAvisos() true. The expected value is worked out from the table's
    // row, not from the severities in the diagnosis.
    EXPECT_EQ(d.TemAvisos(), std::any_of(c.achados.begin(), c.achados.end(), [](const Achado& a) {
                return a.codigo != C::ChaveCurta && a.codigo != C::ChaveLonga &&
                       a.codigo != C::SemEfeito && a.codigo != C::NumeroEmTexto;
              }));
  }
}

// What the stop and the readings of an Integer member say of a number:
// beyond 64 bits a whole number is one still, by its digits.
TEST(DiagnosticarParametros, SaysHowANumberReads) {
  struct Caso {
    std::u16string valor;  // of EmpresaPadrao, with VendaDireta true
    std::u16string parte;  // of the stop or of a finding
  };
  // The first number is 10^400 + 7. As 10^400 is a multiple of 2^32, its low 32 bits are 7, and
  // the message shows its first 60 digits. 18446744073709551621 is 2^64 + 5, which leaves 5.
  // -9223372036854775809 is -2^63 - 1, whose low 32 bits are all ones, so it reads as -1.
  const Caso casos[] = {
      // Cut short, as every value a message shows.
      {u"1" + std::u16string(399, u'0') + u"7",
       u"EmpresaPadrao is 1" + std::u16string(59, u'0') +
           u"..., which does not fit a 32-bit integer: the mapping keeps its low 32 bits, 7"},
      {u"18446744073709551621",
       u"EmpresaPadrao is 18446744073709551621, which does not fit a 32-bit integer: the mapping "
       u"keeps its low 32 bits, 5"},
      {u"\" -9223372036854775809\"",
       u"EmpresaPadrao is -9223372036854775809, which does not fit a 32-bit integer: the mapping "
       u"keeps its low 32 bits, -1"},
      {u"\" -9223372036854775809\"",
       u"EmpresaPadrao is given as the string \" -9223372036854775809\", which the mapping reads as "
       u"-1"},
      {u"-1e400",
       u"EmpresaPadrao is -1e400, a number with a fraction or an exponent, which an Integer field "
       u"does not take"},
  };
  for (const Caso& c : casos) {
    const DiagnosticoParametros d =
        DiagnosticarParametros(Texto({{u"EmpresaPadrao", c.valor}, {u"VendaDireta", u"true"}}));
    // The stop and the findings are searched as one text, because -1e400 is told by the stop and
    // the truncated numbers by findings.
    std::u16string todos = d.parada;
    for (const Aviso& a : d.avisos) todos += u"\n" + a.mensagem;
    EXPECT_NE(todos.find(c.parte), std::u16string::npos) << U8(todos);
  }
}

TEST(DiagnosticarParametros, NamesTheFirstOffendingKeysAndShowsHowOneReads) {
  using C = CodigoAviso;
  struct Caso {
    std::u16string_view campo, lista;
    CodigoAviso codigo;
    std::u16string_view parte;  // of the finding's message
  };
  // A message names three offenders and counts the others. "1.2,,3.4,,5.6,," has empty keys at 2,
  // 4, 6 and 7, hence three and 1 more. In the Times row the last key "e" has one part, which
  // repeats to fill three columns: a, b, c, d and three times e make seven values, hence "4 more".
  const Caso casos[] = {
      {u"EmpresaRevenda", u"1", C::ChaveCurta,
       u"(key 1 \"1\"): the last part repeats, so "
       u"\"1\" reads as \"1.1\""},
      {u"Departamento", u"1.2.3,.5", C::ChaveCurta,
       u"(key 2 \".5\"): the last part repeats, so "
       u"\".5\" reads as \".5.5\""},
      {u"EmpresaRevenda", u"1.2,3.4.5,6.7.8", C::ChaveLonga,
       u"(key 2 \"3.4.5\", key 3 \"6.7.8\"): the parts beyond them are ignored, so \"3.4.5\" "
       u"reads as \"3.4\""},
      {u"EmpresaRevenda", u"1.2,,3.4,,5.6,,", C::ItemVazio,
       u"(key 2 \"\", key 4 \"\", key 6 \"\" and 1 more)"},
      {u"Times", u"a.1.b,c.2.d,e", C::ValorNaoLiteral, u"(\"a\", \"b\", \"c\" and 4 more)"},
  };
  for (const Caso& c : casos) {
    const std::u16string t = Texto({{c.campo, u"\"" + std::u16string(c.lista) + u"\""}});
    SCOPED_TRACE(U8(t));
    const DiagnosticoParametros d = DiagnosticarParametros(t);
    // A row may draw other findings as well, as ".5" does for its empty first part, so the one
    // with the row's code is looked up.
    const auto a = std::find_if(d.avisos.begin(), d.avisos.end(),
                                [&](const Aviso& a) { return a.codigo == c.codigo; });
    ASSERT_NE(a, d.avisos.end());
    EXPECT_NE(a->mensagem.find(c.parte), std::u16string::npos) << U8(a->mensagem);
  }
}

// The origin letters of the query's branches, in order, read from its text.
std::u16string Origens(std::u16string_view sql) {
  std::u16string origens;
  // The pattern is 12 characters long, so the letter it introduces stands at p + 12. It leaves out
  // the first letter of "select", which makes that letter's case irrelevant. The ++p steps past a
  // match, without which find would return the same place for ever.
  for (std::size_t p = 0; (p = sql.find(u"elect cast('", p)) != std::u16string_view::npos; ++p) {
    origens += sql[p + 12];
  }
  return origens;
}

TEST(DiagnosticarParametros, ListsTheBranchesTheQueryHolds) {
  std::vector<std::u16string> textos = Golden();
  textos.push_back(Texto({{u"VendaDireta", u"1"}, {u"nf_honda", u"true"}}));
  textos.push_back(Texto({{u"OutrosServicosDevolucao", u"true"}, {u"VendasInternas", u"2"}}));
  for (const std::u16string& t : textos) {
    SCOPED_TRACE(U8(t));
    const DiagnosticoParametros d = DiagnosticarParametros(t);
    const std::u16string sql = ConsultaExecutivaGeral(t);
    std::u16string origens;
    for (Ramo r : d.ramos) origens += OrigemRamo(r);
    // The diagnosis' branches are held against letters read from the composed text, not against
    // another list of branches, so a branch that is announced but not written, or written out of
    // order, shows up.
    EXPECT_EQ(origens, Origens(sql));
    EXPECT_EQ(d.forma_db2, sql.find(u"LATERAL") != std::u16string::npos);
    // Three branches are there whatever the flags say; the two indexed below need this to hold.
    ASSERT_GE(d.ramos.size(), 3u);
    EXPECT_EQ(d.ramos[0], Ramo::Pecas);
    EXPECT_EQ(d.ramos[1], Ramo::Veiculos);
    EXPECT_TRUE(std::is_sorted(d.ramos.begin(), d.ramos.end()));
  }
  // The five flags set here add five branches to those three. The list that follows is in the
  // order of the query, not of the fields: VendasInternas is the first flag in the record, but its
  // branch is the fifth.
  const DiagnosticoParametros todos =
      DiagnosticarParametros(Texto({{u"VendasInternas", u"true"},
                                    {u"nf_honda", u"true"},
                                    {u"VendaDireta", u"true"},
                                    {u"OutrosServicos", u"true"},
                                    {u"OutrosServicosDevolucao", u"true"}}));
  const std::vector<Ramo> oito = {Ramo::Pecas,          Ramo::Veiculos,
                                  Ramo::VendaDireta,    Ramo::Servicos,
                                  Ramo::VendasInternas, Ramo::OutrosServicos,
                                  Ramo::RevisaoHonda,   Ramo::DevolucaoOutrosServicos};
  EXPECT_EQ(todos.ramos, oito);
  EXPECT_EQ(NomeRamo(Ramo::DevolucaoOutrosServicos), u"MontarRamoDevolucaoOutrosServicos");
}

TEST(DiagnosticarParametros, LeavesTheCompositionAsItWas) {
  std::vector<std::u16string> textos = Golden();
  // Besides the golden texts, these cover a stop at a missing member, text after the value, a text
  // that is no JSON and an object with only an unknown member.
  for (const std::u16string& t :
       {Texto({{u"EmpresaPadrao", std::nullopt}}), Texto({{u"Times", u"\"1.2.3\""}}) + u" trailing",
        std::u16string(u"["), std::u16string(u"{\"periodo\": \"x\"}")}) {
    textos.push_back(t);
  }
  for (const std::u16string& t : textos) {
    SCOPED_TRACE(U8(t));
    // Composed before the diagnosis runs, to be compared with a second composition after it:
    // diagnosing must leave nothing behind that changes a later query.
    const std::u16string antes = ConsultaExecutivaGeral(t);
    const DiagnosticoParametros d = DiagnosticarParametros(t);
    EXPECT_EQ(ConsultaExecutivaGeral(t), antes);
    // The diagnosis must end with the same record as the mapping proper, also when the mapping
    // stops half way or the text is no JSON.
    EXPECT_EQ(d.parametros, TConsultaGeralPar::FromJson(t));
    EXPECT_EQ(ComporConsulta(d.parametros), antes);
    // No JSON value may be left alive once the calls return, the text "[" that fails to parse
    // included.
    EXPECT_EQ(detalhe::ValoresJsonVivos(), 0);
  }
}

using Documento = rapidjson::GenericDocument<rapidjson::UTF16<char16_t>>;
using Valor = rapidjson::GenericValue<rapidjson::UTF16<char16_t>>;

// Takes the length from the value and not from a terminator, so a string with a null inside is
// compared whole. The view points into the document, which must outlive it.
std::u16string_view Str(const Valor& v) { return {v.GetString(), v.GetStringLength()}; }

TEST(DiagnosticoEmJson, IsJsonThatSaysWhatTheDiagnosisSays) {
  // Beside the golden texts come a stop at a fraction with a period full of escapes, a missing
  // member with text after the value, a text that is no JSON and a root that is no object. Between
  // them the stop, error and trailing entries are each present at least once.
  std::vector<std::u16string> textos = Golden();
  textos.push_back(Texto({{u"VendaDireta", u"1.0"}, {u"Periodo", u"\"a\\n\\\"b\\\"\\\\\""}}));
  textos.push_back(u"{\"ConsiderarRevenda\": 1, \"empresaPadrao\": 2} // x\n tail");
  textos.push_back(u"{'a': 1}");
  textos.push_back(u"[true]");
  for (const std::u16string& t : textos) {
    SCOPED_TRACE(U8(t));
    const DiagnosticoParametros d = DiagnosticarParametros(t);
    const std::u16string json = DiagnosticoEmJson(d);
    Documento doc;
    doc.Parse(json.c_str());
    ASSERT_FALSE(doc.HasParseError()) << U8(json);
    EXPECT_EQ(doc[u"mapped"].GetUint64(), d.campos_mapeados);
    EXPECT_EQ(doc[u"consumed"].GetUint64(), d.consumido);
    // What does not apply is written as null and not left out, so these lookups find the key in
    // either case.
    EXPECT_EQ(doc[u"stop"].IsNull(), !d.Parou());
    if (d.Parou()) {
      EXPECT_EQ(Str(doc[u"stop"][u"reason"]), NomeMotivo(d.motivo));
      EXPECT_EQ(Str(doc[u"stop"][u"message"]), d.parada);
    }
    EXPECT_EQ(doc[u"error"].IsNull(), d.raiz != RaizParametros::Nenhuma);
    EXPECT_EQ(doc[u"trailing"].IsNull(), d.resto.empty());
    const Valor& campos = doc[u"fields"];
    ASSERT_EQ(campos.Size(), kNumeroCampos);
    // Walks beside VisitarCampos, which gives the fields in the record's order, the same order as
    // in the "fields" array. It must go up once a field, at the end of the visit.
    std::size_t i = 0;
    VisitarCampos(d.parametros, [&](std::u16string_view nome, const auto& v) {
      const Valor& c = campos[static_cast<rapidjson::SizeType>(i)];
      EXPECT_EQ(Str(c[u"name"]), nome);
      // A null text means that the member is missing; one given as an empty string still has its
      // two quotes as text.
      EXPECT_EQ(c[u"text"].IsNull(), d.campos[i].tipo == TipoMembro::Ausente);
      if (!c[u"text"].IsNull()) {
        EXPECT_EQ(Str(c[u"text"]), d.campos[i].texto);
      }
      using V = std::decay_t<decltype(v)>;
      // The value is written as the JSON kind of the field's type. The choice has to be made at
      // compile time, since v has another type at each visit and the comparisons would not compile
      // for all of them.
      if constexpr (std::is_same_v<V, bool>) {
        EXPECT_EQ(c[u"value"].GetBool(), v);
      } else if constexpr (std::is_same_v<V, std::int32_t>) {
        EXPECT_EQ(c[u"value"].GetInt(), v);
      } else {
        EXPECT_EQ(Str(c[u"value"]), v);
      }
      ++i;
    });
    ASSERT_EQ(doc[u"unknown_members"].Size(), d.desconhecidos.size());
    ASSERT_EQ(doc[u"branches"].Size(), d.ramos.size());
    for (std::size_t k = 0; k < d.ramos.size(); ++k) {
      EXPECT_EQ(Str(doc[u"branches"][static_cast<rapidjson::SizeType>(k)][u"name"]),
                NomeRamo(d.ramos[k]));
    }
    const Valor& avisos = doc[u"warnings"];
    ASSERT_EQ(avisos.Size(), d.avisos.size());
    for (std::size_t k = 0; k < d.avisos.size(); ++k) {
      const Valor& a = avisos[static_cast<rapidjson::SizeType>(k)];
      EXPECT_EQ(Str(a[u"code"]), NomeCodigo(d.avisos[k].codigo));
      EXPECT_EQ(Str(a[u"message"]), d.avisos[k].mensagem);
      // Line and column are null when the finding has no member to point at, so they are read as
      // numbers only after this check.
      EXPECT_EQ(a[u"line"].IsNull(), !d.avisos[k].posicao);
      if (d.avisos[k].posicao) {
        EXPECT_EQ(a[u"line"].GetUint64(), d.avisos[k].posicao->linha);
        EXPECT_EQ(a[u"column"].GetUint64(), d.avisos[k].posicao->coluna);
      }
      ASSERT_EQ(a[u"spans"].Size(), d.avisos[k].proveniencias.size());
    }
    const Valor& spans = doc[u"spans"];
    ASSERT_EQ(spans.Size(), d.proveniencias.size());
    for (std::size_t k = 0; k < d.proveniencias.size(); ++k) {
      const Valor& p = spans[static_cast<rapidjson::SizeType>(k)];
      const Proveniencia& q = d.proveniencias[k];
      EXPECT_EQ(p[u"begin"].GetUint64(), q.inicio);
      EXPECT_EQ(p[u"end"].GetUint64(), q.fim);
      // A span need not belong to a branch; the optional ramo is dereferenced only when there is
      // one.
      EXPECT_EQ(p[u"branch"].IsNull(), !q.ramo);
      if (q.ramo) {
        EXPECT_EQ(Str(p[u"branch"]), NomeRamo(*q.ramo));
      }
      EXPECT_EQ(Str(p[u"clause"]), NomeClausula(q.clausula));
      EXPECT_EQ(p[u"field"].IsNull(), q.campo.empty());
    }
    // Notes do not spoil strict_ok, but a stop or a warning does.
    EXPECT_EQ(doc[u"strict_ok"].GetBool(), !d.Parou() && !d.TemAvisos());
  }
}

TEST(DiagnosticoEmJson, EscapesWhatJsonMustAndUnpairedSurrogates) {
  // Raw lone surrogates pass through the mapping; the JSON form escapes them
  // so that it converts to UTF-8, and keeps pairs as they are.
  struct Caso {
    std::u16string_view membro;  // the JSON text of Transacoes' member
    std::u16string_view valor;   // how the JSON form writes the value
  };
  // In the second row the halves of a pair come in the wrong order, so both are unpaired and both
  // are escaped. In the fourth, escapes that JSON requires are decoded by the mapping and come
  // back written the same way.
  const Caso casos[] = {
      {u"\"x\xD800y\xDC00z\xD83D\xDE00\"", u"\"x\\ud800y\\udc00z\xD83D\xDE00\""},
      {u"\"\xDE00\xD83D\"", u"\"\\ude00\\ud83d\""},
      {u"\"ab\xD83D\xDE00\"", u"\"ab\xD83D\xDE00\""},
      {u"\"a\\u0001b\\tc\\\"d\\\\e\\n\\u001f\"", u"\"a\\u0001b\\tc\\\"d\\\\e\\n\\u001f\""},
      {u"\"plain text\"", u"\"plain text\""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(U8(c.membro));
    const std::u16string json =
        DiagnosticoEmJson(DiagnosticarParametros(Texto({{u"Transacoes", c.membro}})));
    // The closing brace is part of the search: value is the last entry of a field's object, so
    // what matches is the whole value and nothing after it.
    EXPECT_NE(json.find(u"\"value\": " + std::u16string(c.valor) + u"}"), std::u16string::npos)
        << U8(json);
  }
}

}  // namespace
}  // namespace qvconsulta
