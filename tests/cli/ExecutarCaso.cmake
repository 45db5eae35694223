# Runs one command-line case and compares what it did with what it must do.
#
#   cmake -DPROGRAMA=<tool> -DCASO=<folder>/<name> -DTEMP=<folder>
#         [-DPREFIXO="<command and arguments>"] [-D<VARIABLE>=<value>...] -P ExecutarCaso.cmake
#
# The tool runs in <folder>. Each part of a case is a file there, or a
# variable for the cases tests/cli/CMakeLists.txt writes as lines of a table:
#
#   <name>.args    ARGUMENTOS  the arguments, one a line; in the variable, "|" between them
#   <name>.stdin   ENTRADA     standard input; the variable names a file (neither: empty)
#   <name>.stdout              the exact standard output (no file: empty)
#   <name>.exit    STATUS      the exit status (neither: 0)
#   <name>.stderr  ERRO        the exact standard error; the variable holds its one line
#                              (neither: not compared)
#
# SAIDA sends standard output to /dev/full ("full") or closes it ("closed"),
# and nothing is compared but the exit status and standard error. LIMITE caps
# the tool's virtual memory, in KiB (ulimit -v). PREFIXO runs the tool under
# another program (Wine, valgrind).
get_filename_component(pasta ${CASO} DIRECTORY)
get_filename_component(nome ${CASO} NAME)

set(argumentos)
if(EXISTS ${CASO}.args)
  file(STRINGS ${CASO}.args argumentos ENCODING UTF-8)
elseif(DEFINED ARGUMENTOS)
  string(REPLACE "|" ";" argumentos "${ARGUMENTOS}")
endif()
if(EXISTS ${CASO}.stdin)
  set(entrada ${CASO}.stdin)
elseif(DEFINED ENTRADA)
  set(entrada ${ENTRADA})
else()
  set(entrada ${TEMP}/${nome}.vazio)
  file(WRITE ${entrada} "")
endif()
set(status_esperado 0)
if(EXISTS ${CASO}.exit)
  file(STRINGS ${CASO}.exit status_esperado LIMIT_COUNT 1)
elseif(DEFINED STATUS)
  set(status_esperado ${STATUS})
endif()
set(erro_esperado)
if(EXISTS ${CASO}.stderr)
  set(erro_esperado ${CASO}.stderr)
elseif(DEFINED ERRO)
  set(erro_esperado ${TEMP}/${nome}.stderr.esperado)
  file(WRITE ${erro_esperado} "${ERRO}\n")
endif()
set(saida_esperada ${CASO}.stdout)
if(NOT EXISTS ${saida_esperada})
  set(saida_esperada ${TEMP}/${nome}.stdout.esperado)
  file(WRITE ${saida_esperada} "")
endif()
separate_arguments(prefixo UNIX_COMMAND "${PREFIXO}")

# A memory cap or a closed standard output is set by a shell that then becomes the tool.
set(comando ${prefixo} ${PROGRAMA} ${argumentos})
set(antes)
set(redirecao)
if(DEFINED LIMITE)
  set(antes "ulimit -v ${LIMITE} && ")
endif()
if(SAIDA STREQUAL "closed")
  set(redirecao " >&-")
endif()
if(antes OR redirecao)
  list(PREPEND comando sh -c "${antes}exec \"$0\" \"$@\"${redirecao}")
endif()

set(saida ${TEMP}/${nome}.stdout)
if(SAIDA STREQUAL "full")
  set(saida /dev/full)
endif()
set(erro ${TEMP}/${nome}.stderr)
execute_process(
  COMMAND ${comando}
  WORKING_DIRECTORY ${pasta}
  INPUT_FILE ${entrada} OUTPUT_FILE ${saida} ERROR_FILE ${erro}
  RESULT_VARIABLE status)

# Blessed (the environment's QVCONSULTA_ABENCOAR set, scripts/abencoar.sh):
# what the tool did becomes the case's files, for git diff to show. A case of
# the table in CMakeLists.txt has no files: what it did is said instead.
if(DEFINED ENV{QVCONSULTA_ABENCOAR} AND NOT DEFINED SAIDA)
  if(DEFINED ARGUMENTOS OR DEFINED STATUS OR DEFINED ERRO)
    file(READ ${erro} texto_erro)
    if(NOT status STREQUAL status_esperado OR (erro_esperado AND NOT texto_erro STREQUAL "${ERRO}\n"))
      message(FATAL_ERROR "case ${nome} is a line of tests/cli/CMakeLists.txt: change it by hand "
        "to exit status ${status} and ERRO \"${texto_erro}\"")
    endif()
    return()
  endif()
  # A case is found by its .stdout, kept even when empty.
  file(COPY_FILE ${saida} ${CASO}.stdout)
  if(status STREQUAL "0")
    file(REMOVE ${CASO}.exit)
  else()
    file(WRITE ${CASO}.exit "${status}\n")
  endif()
  if(EXISTS ${CASO}.stderr)
    file(COPY_FILE ${erro} ${CASO}.stderr)
  endif()
  return()
endif()

set(falhas)
if(NOT status STREQUAL status_esperado)
  file(READ ${erro} texto_erro)
  list(APPEND falhas "exit status ${status}, expected ${status_esperado}; standard error:\n${texto_erro}")
endif()
set(comparacoes)
if(NOT DEFINED SAIDA)
  list(APPEND comparacoes "standard output" ${saida} ${saida_esperada})
endif()
if(erro_esperado)
  list(APPEND comparacoes "standard error" ${erro} ${erro_esperado})
endif()
while(comparacoes)
  list(POP_FRONT comparacoes fluxo obtido esperado)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${obtido} ${esperado}
    RESULT_VARIABLE diferente)
  if(diferente)
    file(READ ${obtido} texto)
    list(APPEND falhas "${fluxo} differs from ${esperado}; got:\n${texto}")
  endif()
endwhile()
if(falhas)
  list(JOIN falhas "\n" relato)
  message(FATAL_ERROR "case ${nome}: ${relato}")
endif()
