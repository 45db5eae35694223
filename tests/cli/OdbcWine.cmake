# qvconsulta.exe run under Wine, whose ODBC manager reaches the machine's
# unixODBC and its SQLite ODBC driver: the rows it prints are those the
# sqlite3 shell gives for the query the same qvconsulta.exe composes, for each
# parameter text. The SQLite driver has no wide entry points, so a text
# beyond Latin-1 goes through the narrow ones as UTF-8: the fixture's P33
# gets such a description and type for the texts to find and select. Then
# --by-branch past a refused branch (below).
#   cmake -DPREFIXO=<wine> -DPROGRAMA=<qvconsulta.exe> -DSQLITE3=<sqlite3> -DDRIVER=<.so>
#         -DDB_DIR=<tests/db> -DPARAMETROS=<json>[|<json>...] -DTEMP=<folder> -P OdbcWine.cmake
separate_arguments(prefixo UNIX_COMMAND "${PREFIXO}")
set(banco ${TEMP}/odbc-wine.db)
file(REMOVE ${banco})
foreach(script schema.sql data.sql)
  execute_process(COMMAND ${SQLITE3} ${banco} INPUT_FILE ${DB_DIR}/${script} RESULT_VARIABLE estado)
  if(NOT estado EQUAL 0)
    message(FATAL_ERROR "sqlite3 could not load ${script}")
  endif()
endforeach()
execute_process(COMMAND ${SQLITE3} ${banco} "update FAT_TIPO_TRANSACAO set TIPO = '١', \
DES_TIPO_TRANSACAO = 'ção١😀' where TIPO_TRANSACAO = 'P33'" RESULT_VARIABLE estado)
if(NOT estado EQUAL 0)
  message(FATAL_ERROR "sqlite3 could not update the fixture")
endif()

string(REPLACE "|" ";" PARAMETROS "${PARAMETROS}")
foreach(parametros ${PARAMETROS})
  execute_process(COMMAND ${prefixo} ${PROGRAMA} ${parametros}
    OUTPUT_FILE ${TEMP}/odbc-wine.sql RESULT_VARIABLE estado)
  if(NOT estado EQUAL 0)
    message(FATAL_ERROR "qvconsulta.exe did not compose the query of ${parametros} (${estado})")
  endif()
  execute_process(COMMAND ${SQLITE3} -csv -header ${banco} INPUT_FILE ${TEMP}/odbc-wine.sql
    OUTPUT_VARIABLE esperado RESULT_VARIABLE estado)
  if(NOT estado EQUAL 0)
    message(FATAL_ERROR "sqlite3 refused the query of ${parametros}")
  endif()
  # sqlite3 quotes a field beyond ASCII, which CSV needs not do; nothing in
  # the fixture needs quotes.
  string(REPLACE "\"" "" esperado "${esperado}")
  if(parametros MATCHES "alem_latin1" AND NOT esperado MATCHES ",١,")
    message(FATAL_ERROR "sqlite3 gives no row of P33 for ${parametros}:\n${esperado}")
  endif()
  execute_process(COMMAND ${prefixo} ${PROGRAMA} run --format csv
      "--connect=Driver=${DRIVER};Database=${banco}" ${parametros}
    OUTPUT_VARIABLE obtido ERROR_VARIABLE erro RESULT_VARIABLE estado)
  if(NOT estado EQUAL 0)
    message(FATAL_ERROR "qvconsulta.exe run ${parametros} failed (${estado}):\n${erro}")
  endif()

  # Both as sorted lines without carriage returns.
  foreach(v esperado obtido)
    string(REPLACE "\r" "" ${v} "${${v}}")
    string(STRIP "${${v}}" ${v})
    string(REPLACE "\n" ";" ${v} "${${v}}")
    list(GET ${v} 0 cabecalho_${v})
    list(REMOVE_AT ${v} 0)
    list(SORT ${v})
  endforeach()
  list(LENGTH obtido linhas)
  if(linhas EQUAL 0 OR NOT cabecalho_obtido STREQUAL cabecalho_esperado OR
     NOT obtido STREQUAL esperado)
    message(FATAL_ERROR "qvconsulta.exe run ${parametros} printed:\n${cabecalho_obtido}\n${obtido}\n"
                        "sqlite3 gives:\n${cabecalho_esperado}\n${esperado}")
  endif()
  message(STATUS "${parametros}: ${linhas} rows, as sqlite3 gives them")
endforeach()

# --by-branch goes past a branch the database refuses: with tests/db's
# recusa_por_ramo.json (an empty DeducoesVeiculos) only the vehicle branch is
# refused, and each other branch has the rows sqlite3 gives for the select
# --branch prints for it. The totals go to a file (-o) as TSV.
set(recusa ${DB_DIR}/recusa_por_ramo.json)
file(REMOVE ${TEMP}/odbc-wine.tsv)
execute_process(COMMAND ${prefixo} ${PROGRAMA} run --by-branch --format tsv -o ${TEMP}/odbc-wine.tsv
    "--connect=Driver=${DRIVER};Database=${banco}" ${recusa}
  OUTPUT_VARIABLE saida ERROR_VARIABLE erro RESULT_VARIABLE estado)
if(NOT estado EQUAL 1 OR NOT saida STREQUAL "" OR
   NOT erro MATCHES "the database refused 1 of the 4 branches alone, and the whole query")
  message(FATAL_ERROR "qvconsulta.exe run --by-branch ${recusa} (${estado}):\n${saida}\n${erro}")
endif()
file(STRINGS ${TEMP}/odbc-wine.tsv totais)
set(ramos 0)
foreach(linha IN LISTS totais)
  if(NOT linha MATCHES "^(MontarRamo[A-Za-z]+)\t[A-Z]\t([0-9]*)\t[^\t]*\t[^\t]*\t[^\t]*\t([^\t]*)$")
    continue()
  endif()
  set(ramo "${CMAKE_MATCH_1}")
  set(linhas "${CMAKE_MATCH_2}")
  set(recusado "${CMAKE_MATCH_3}")
  math(EXPR ramos "${ramos} + 1")
  if(ramo STREQUAL "MontarRamoVeiculos")
    if("${recusado}" STREQUAL "" OR NOT "${linhas}" STREQUAL "")
      message(FATAL_ERROR "the vehicle branch is not refused:\n${linha}")
    endif()
    continue()
  endif()
  execute_process(COMMAND ${prefixo} ${PROGRAMA} --branch ${ramo} ${recusa}
    OUTPUT_FILE ${TEMP}/odbc-wine-ramo.sql RESULT_VARIABLE estado)
  execute_process(COMMAND ${SQLITE3} -csv ${banco} INPUT_FILE ${TEMP}/odbc-wine-ramo.sql
    OUTPUT_VARIABLE esperado RESULT_VARIABLE estado_sqlite)
  string(REGEX MATCHALL "\n" fins "${esperado}")
  list(LENGTH fins esperadas)
  if(NOT estado EQUAL 0 OR NOT estado_sqlite EQUAL 0 OR NOT "${recusado}" STREQUAL "" OR
     NOT linhas STREQUAL esperadas)
    message(FATAL_ERROR "${ramo}: qvconsulta.exe gives ${linhas} rows (refused: '${recusado}'), "
                        "sqlite3 ${esperadas} for the select --branch prints (${estado}, ${estado_sqlite})")
  endif()
endforeach()
if(NOT ramos EQUAL 4)
  message(FATAL_ERROR "qvconsulta.exe run --by-branch wrote ${ramos} branches:\n${totais}")
endif()
message(STATUS "${recusa}: the vehicle branch refused, the 3 others as sqlite3 gives them")
