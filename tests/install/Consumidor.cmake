# Configures and builds the project FONTE in BINARIO against the package
# installed in PREFIXO, then runs its tests, or, given PROGRAMA, runs that
# program of the project over PARAMETROS (consumidor/Comparar.cmake).
#   cmake -DFONTE=<project> -DBINARIO=<dir> -DPREFIXO=<prefix> -DGERADOR=<generator>
#         -DCONFIG=<config> -DC_COMPILADOR=... -DCXX_COMPILADOR=...
#         -DPARAMETROS=<json> -DESPERADO=<sql> [-DPROGRAMA=<name>]
#         -P Consumidor.cmake
macro(executar _passo)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE _saida ERROR_VARIABLE _saida
    RESULT_VARIABLE _estado)
  if(NOT _estado EQUAL 0)
    message(FATAL_ERROR "${FONTE}: ${_passo} failed (${_estado}):\n${_saida}")
  endif()
endmacro()

file(REMOVE_RECURSE ${BINARIO})
executar(configure ${CMAKE_COMMAND} -S ${FONTE} -B ${BINARIO} -G ${GERADOR}
  -DCMAKE_PREFIX_PATH=${PREFIXO} -DCMAKE_BUILD_TYPE=${CONFIG}
  -DCMAKE_C_COMPILER=${C_COMPILADOR} -DCMAKE_CXX_COMPILER=${CXX_COMPILADOR}
  -DQVCONSULTA_PARAMETROS=${PARAMETROS} -DQVCONSULTA_ESPERADO=${ESPERADO}
  --no-warn-unused-cli)
# The package must come from the prefix, not from anywhere else on the machine.
file(STRINGS ${BINARIO}/CMakeCache.txt _dir REGEX "^QvConsulta_DIR:")
string(FIND "${_dir}" "QvConsulta_DIR:PATH=${PREFIXO}/" _posicao)
if(NOT _posicao EQUAL 0)
  message(FATAL_ERROR "${FONTE} found QvConsulta elsewhere: ${_dir}")
endif()
executar(build ${CMAKE_COMMAND} --build ${BINARIO} --parallel 4)
if(PROGRAMA)
  executar(${PROGRAMA} ${CMAKE_COMMAND} -DPROGRAMA=${BINARIO}/${PROGRAMA}
    -DPARAMETROS=${PARAMETROS} -DESPERADO=${ESPERADO}
    -P ${CMAKE_CURRENT_LIST_DIR}/consumidor/Comparar.cmake)
else()
  executar(test ${CMAKE_CTEST_COMMAND} --test-dir ${BINARIO} --output-on-failure
    --no-tests=error)
endif()
message(STATUS "${_saida}")
