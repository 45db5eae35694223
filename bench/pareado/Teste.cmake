# The paired driver in the test suite: built against REV as Construir.cmake
# builds it, it runs the differential run over the corpora (the diagnosis
# left out: its findings grow with the project, the mapping and the query
# stay), then two rounds of timing, whose table must hold a row with two
# times and a ratio for each operation on each case; no figure is judged.
#   cmake -DRAIZ=<source tree> -DREV=<revision> -DSAIDA=<build folder> -DJOBS=<n>
#         [-DOPCOES_NOVO=<-D options>] [-DCADEIA=<toolchain file>] -P Teste.cmake
execute_process(COMMAND ${CMAKE_COMMAND} -DRAIZ=${RAIZ} -DREV=${REV} -DSAIDA=${SAIDA}
    -DOTIMIZACAO=-O2 -DJOBS=${JOBS} "-DOPCOES_NOVO=${OPCOES_NOVO}" "-DCADEIA=${CADEIA}"
    -P ${CMAKE_CURRENT_LIST_DIR}/Construir.cmake
  RESULT_VARIABLE _estado OUTPUT_VARIABLE _saida ERROR_VARIABLE _saida)
# What to do when it fails, said with the failure: the base is a revision of
# this repository, whose internal headers the driver's adapter builds against.
set(_base "bench/pareado/BASE names ${REV}, the revision these tests compare the library with")
if(NOT _estado EQUAL 0)
  message(FATAL_ERROR "${_saida}\nThe paired driver does not build. If it is the base's build "
    "that fails, its adapter (bench/pareado/Adaptador.cpp) no longer builds against the internal "
    "headers of one of the two revisions: make it build against both, or move the base to a "
    "revision past the change (${_base}).")
endif()
string(REGEX MATCH "QVCONSULTA_PAREADO_PROGRAMA=([^\n]*)" _ "${_saida}")
set(_programa ${CMAKE_MATCH_1})

execute_process(COMMAND ${_programa} --diferencial --sem-diagnostico --mutacoes 5
    --geradas 20000 --aninhamento 100000
    ${RAIZ}/fuzz/corpus ${RAIZ}/tests/jsontestsuite ${RAIZ}/tests/golden
  RESULT_VARIABLE _estado)
if(NOT _estado EQUAL 0)
  message(FATAL_ERROR "the two builds read or compose texts differently (status ${_estado}; the "
    "driver's output above names them). If the change means to, move the base past it (${_base}); "
    "if not, the change broke what it was not to change.")
endif()
set(_casos sem_flags mensal)
string(JOIN "," _lista ${_casos})
execute_process(COMMAND ${_programa} --rodadas 2 --alvo-ms 0.2 --casos ${_lista}
  RESULT_VARIABLE _estado OUTPUT_VARIABLE _tabela ERROR_VARIABLE _tabela)
if(NOT _estado EQUAL 0)
  message(FATAL_ERROR "the timing run failed (status ${_estado}):\n${_tabela}")
endif()
set(_numero "[0-9]+\\.[0-9]+")
foreach(_operacao Mapeamento Composicao Exportada)
  foreach(_caso IN LISTS _casos)
    if(NOT _tabela MATCHES "\n${_operacao} +${_caso} +2 +${_numero} +${_numero} +${_numero}")
      message(FATAL_ERROR "no row for ${_operacao} on ${_caso} in the timing table:\n${_tabela}")
    endif()
  endforeach()
endforeach()
