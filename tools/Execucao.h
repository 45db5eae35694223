// qvconsulta run: composes the query and runs it on a database through ODBC.
#ifndef QVCONSULTA_TOOLS_EXECUCAO_H_
#define QVCONSULTA_TOOLS_EXECUCAO_H_

namespace qvconsulta::ferramenta {

// The subcommand, with its own arguments (argv[0] is "run"). Returns the exit
// status: 0 on success, 1 when the database refused the query (or, by branch,
// one of them) or failed, 2 for usage and input errors, 3 when there is no
// connection, 130 when interrupted. Throws what the tool's main catches
// (FalhaEscrita, std::bad_alloc).
int ExecutarNoBanco(int argc, char** argv);

}  // namespace qvconsulta::ferramenta

#endif  // QVCONSULTA_TOOLS_EXECUCAO_H_
