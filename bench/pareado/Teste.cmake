# The paired driver in the test suite: built against REV as Construir.cmake
# builds it, it runs the differential run over the corpora (the diagnosis
# left out: its findings grow with the project, the mapping and the query
# stay), then a few rounds of timing to show that it runs; no timing is
# checked.
#   cmake -DRAIZ=<source tree> -DREV=<revision> -DSAIDA=<build folder> -DJOBS=<n>
#         [-DOPCOES_NOVO=<-D options>] -P Teste.cmake
execute_process(COMMAND ${CMAKE_COMMAND} -DRAIZ=${RAIZ} -DREV=${REV} -DSAIDA=${SAIDA}
    -DOTIMIZACAO=-O2 -DJOBS=${JOBS} "-DOPCOES_NOVO=${OPCOES_NOVO}"
    -P ${CMAKE_CURRENT_LIST_DIR}/Construir.cmake
  RESULT_VARIABLE _estado OUTPUT_VARIABLE _saida ERROR_VARIABLE _saida)
if(NOT _estado EQUAL 0)
  message(FATAL_ERROR "${_saida}")
endif()
string(REGEX MATCH "QVCONSULTA_PAREADO_PROGRAMA=([^\n]*)" _ "${_saida}")
set(_programa ${CMAKE_MATCH_1})

execute_process(COMMAND ${_programa} --diferencial --sem-diagnostico --mutacoes 5
    --geradas 20000 --aninhamento 100000
    ${RAIZ}/fuzz/corpus ${RAIZ}/tests/jsontestsuite ${RAIZ}/tests/golden
  RESULT_VARIABLE _estado)
if(NOT _estado EQUAL 0)
  message(FATAL_ERROR "the two builds differ (status ${_estado})")
endif()
execute_process(COMMAND ${_programa} --rodadas 2 --alvo-ms 0.2 --casos sem_flags,mensal
  RESULT_VARIABLE _estado)
if(NOT _estado EQUAL 0)
  message(FATAL_ERROR "the timing run failed (status ${_estado})")
endif()
