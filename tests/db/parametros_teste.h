// Parameters the database tests compose their queries from.
#ifndef QVCONSULTA_TESTS_DB_PARAMETROS_TESTE_H_
#define QVCONSULTA_TESTS_DB_PARAMETROS_TESTE_H_

#include <string>
#include <string_view>

#include "qvconsulta/uClassesCompartilhadas.h"

namespace qvconsulta::teste {

// The report period of the fixture: Monday to Wednesday.
inline constexpr std::u16string_view kSemana = u"'2024-03-04' and '2024-03-06'";
// Three periods: Monday, Wednesday and the next Monday; Tuesday is left out.
inline constexpr std::u16string_view kSegunda = u"'2024-03-04' and '2024-03-04'";
inline constexpr std::u16string_view kQuarta = u"'2024-03-06' and '2024-03-06'";
inline constexpr std::u16string_view kSegundaSeguinte = u"'2024-03-11' and '2024-03-11'";

// Rows that make a Honda review invoice whose review-branch row equals, in
// every column, a service-branch row of the fixture: plain UNION keeps one.
inline constexpr const char* kRevisaoIgualAoServico =
    "insert into OFI_ATENDIMENTO (EMPRESA, REVENDA, CONTATO, VENDEDOR, USUARIO, DEPARTAMENTO)"
    " values (2, 1, 861, 40, 14, 3);"
    "insert into OFI_ORDEM_SERVICO (EMPRESA, REVENDA, NRO_OS, CONTATO, CATEGORIA_OS,"
    " SITUACAO_OS, DTA_FIM_INTERNO, CONTATO_NFREVISAO_HONDA)"
    " values (2, 1, 7201, 861, 'INT', 5, '2024-03-05', 920);"
    "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL,"
    " TIPO_TRANSACAO, CONTADOR, EMPRESA_ORIGEM, REVENDA_ORIGEM, DEPARTAMENTO,"
    " DTA_ENTRADA_SAIDA, STATUS, USUARIO, CONTATO, TIPO_INDUSTRIALIZACAO, TIPO_OS)"
    " values (2, 1, 3302, '1', 'L21', 1, 2, 1, 4, '2024-03-05', 'F', 14, 920, null, null);"
    "insert into FAT_MOVIMENTO_DESC_LIVRE (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL,"
    " SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, ITEM, DESCRICAO, VAL_TOTAL_NOTA_ITEM,"
    " VAL_ISSQN) values (2, 1, 3302, '1', 'L21', 1, 1, 'Revisao Honda', 184.00, 10.00);";

// Leaves the delivery-review line of the cost formula out of the deduction.
inline constexpr std::u16string_view kSemLinhaRevisao = u" AND VFL.LINHA_FORMULA <> 5";

// A deduction expression for the non-DB2 form that computes what the DB2
// form's lateral subquery computes with the same `linhas_excluidas`: per
// invoice line the invoiced vehicle's active cost entries, '+' lines added
// and '-' lines subtracted, summed over the group, 0 when there are none.
std::u16string DeducoesEquivalentes(std::u16string_view linhas_excluidas);

// Period of the week, default company and branch 1.1 for direct sales, the
// expression form with the deduction equivalent to the DB2 form, the
// delivery-review line excluded; every flag off and every filter empty.
TConsultaGeralPar ParametrosBase();

// The same record in the DB2 form.
TConsultaGeralPar NaFormaDB2(TConsultaGeralPar par);

// The fields that differ from the defaults, readable, for failure messages.
std::string Descrever(const TConsultaGeralPar& par);

// The composed query, as UTF-8 for the databases.
std::string Sql(const TConsultaGeralPar& par);

}  // namespace qvconsulta::teste

#endif  // QVCONSULTA_TESTS_DB_PARAMETROS_TESTE_H_
