# Runs PROGRAMA PARAMETROS: it must exit with 0 and print the expected query
# and one newline.
#   cmake -DPROGRAMA=<program> -DPARAMETROS=<json> -DESPERADO=<sql> -P Comparar.cmake
execute_process(COMMAND ${PROGRAMA} ${PARAMETROS}
  OUTPUT_VARIABLE _saida ERROR_VARIABLE _erro RESULT_VARIABLE _estado)
if(NOT _estado EQUAL 0)
  message(FATAL_ERROR "${PROGRAMA} exited with ${_estado}:\n${_erro}")
endif()
file(READ ${ESPERADO} _esperado)
if(NOT _saida STREQUAL "${_esperado}\n")
  message(FATAL_ERROR "${PROGRAMA} printed another query:\n${_saida}\n${_erro}")
endif()
