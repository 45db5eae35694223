# Runs one command-line case and compares what it did with what it must do.
#
#   cmake -DPROGRAMA=<tool> -DCASO=<folder>/<name> -DTEMP=<folder>
#         [-DPREFIXO="<command and arguments>"] -P ExecutarCaso.cmake
#
# <name>.args   the arguments, one a line (no file: none); the tool runs in <folder>
# <name>.stdin  standard input (no file: empty)
# <name>.stdout the exact standard output
# <name>.exit   the exit status (no file: 0)
# <name>.stderr the exact standard error, when the case pins it
#
# PREFIXO runs the tool under another program (Wine, valgrind).
get_filename_component(pasta ${CASO} DIRECTORY)
get_filename_component(nome ${CASO} NAME)

set(argumentos)
if(EXISTS ${CASO}.args)
  file(STRINGS ${CASO}.args argumentos ENCODING UTF-8)
endif()
set(entrada ${CASO}.stdin)
if(NOT EXISTS ${entrada})
  set(entrada ${TEMP}/${nome}.vazio)
  file(WRITE ${entrada} "")
endif()
set(status_esperado 0)
if(EXISTS ${CASO}.exit)
  file(STRINGS ${CASO}.exit status_esperado LIMIT_COUNT 1)
endif()
separate_arguments(prefixo UNIX_COMMAND "${PREFIXO}")

set(saida ${TEMP}/${nome}.stdout)
set(erro ${TEMP}/${nome}.stderr)
execute_process(
  COMMAND ${prefixo} ${PROGRAMA} ${argumentos}
  WORKING_DIRECTORY ${pasta}
  INPUT_FILE ${entrada} OUTPUT_FILE ${saida} ERROR_FILE ${erro}
  RESULT_VARIABLE status)

set(falhas)
if(NOT status STREQUAL status_esperado)
  file(READ ${erro} texto_erro)
  list(APPEND falhas "exit status ${status}, expected ${status_esperado}; standard error:\n${texto_erro}")
endif()
foreach(fluxo stdout stderr)
  if(fluxo STREQUAL "stderr" AND NOT EXISTS ${CASO}.stderr)
    continue()
  endif()
  set(obtido ${TEMP}/${nome}.${fluxo})
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${obtido} ${CASO}.${fluxo}
    RESULT_VARIABLE diferente)
  if(diferente)
    file(READ ${obtido} texto)
    string(REPLACE "std" "standard " nome_fluxo ${fluxo})
    list(APPEND falhas "${nome_fluxo} differs from ${CASO}.${fluxo}; got:\n${texto}")
  endif()
endforeach()
if(falhas)
  list(JOIN falhas "\n" relato)
  message(FATAL_ERROR "case ${nome}: ${relato}")
endif()
