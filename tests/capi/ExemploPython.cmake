# Runs the Python example over a parameter file: its standard output must be
# the golden query and one newline, its exit status 0.
#   -DPYTHON=... -DEXEMPLO=compose.py -DBIBLIOTECA=<library> -DPARAMETROS=<json>
#   -DESPERADO=<golden .sql> [-DPRECARREGAR=<sanitizer run-time>]
set(python ${PYTHON})
if(PRECARREGAR)
  # The interpreter's own memory is no concern of ours: no leak report for it.
  set(python ${CMAKE_COMMAND} -E env LD_PRELOAD=${PRECARREGAR} ASAN_OPTIONS=detect_leaks=0 ${PYTHON})
endif()
execute_process(
  COMMAND ${python} ${EXEMPLO} ${BIBLIOTECA} ${PARAMETROS}
  OUTPUT_VARIABLE saida ERROR_VARIABLE erro RESULT_VARIABLE estado)
if(NOT estado EQUAL 0)
  message(FATAL_ERROR "the example exited with ${estado}:\n${erro}")
endif()
file(READ ${ESPERADO} esperado)
if(NOT saida STREQUAL "${esperado}\n")
  message(FATAL_ERROR "the example printed another query:\n${saida}")
endif()
message(STATUS "standard error of the example:\n${erro}")
