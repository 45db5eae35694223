# qvconsulta.exe run under Wine, whose ODBC manager reaches the machine's
# unixODBC and its SQLite ODBC driver: the rows it prints are those the
# sqlite3 shell gives for the query the same qvconsulta.exe composes, for each
# parameter text. The SQLite driver has no wide entry points, so a text
# beyond Latin-1 goes through the narrow ones as UTF-8: the fixture's P33
# gets such a description and type for the texts to find and select.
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
