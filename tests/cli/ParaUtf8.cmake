# qvconsulta::ParaUtf8 writes what the tool writes: for every golden text and
# the texts of TEXTOS, the query the tool prints and the one CONSULTA writes
# through the C++ API are the same bytes.
#   cmake -DFERRAMENTA=<qvconsulta> -DCONSULTA=<qvconsulta_consulta_utf8> -DGOLDEN=<dir>
#         -DTEXTOS=<a.json;...> -DTEMP=<dir> [-DPREFIXO="<command and arguments>"]
#         -P ParaUtf8.cmake
separate_arguments(_prefixo UNIX_COMMAND "${PREFIXO}")
file(GLOB _casos ${GOLDEN}/*.json)
if(NOT _casos)
  message(FATAL_ERROR "no golden text in ${GOLDEN}")
endif()
list(APPEND _casos ${TEXTOS})
set(_falhas "")
foreach(_json IN LISTS _casos)
  get_filename_component(_nome ${_json} NAME_WE)
  set(_da_ferramenta ${TEMP}/${_nome}.ferramenta.sql)
  set(_da_api ${TEMP}/${_nome}.ParaUtf8.sql)
  execute_process(COMMAND ${_prefixo} ${FERRAMENTA} ${_json} OUTPUT_FILE ${_da_ferramenta}
    ERROR_VARIABLE _erro RESULT_VARIABLE _estado)
  if(NOT _estado EQUAL 0)
    string(APPEND _falhas "${_nome}: the tool exited with ${_estado}: ${_erro}\n")
    continue()
  endif()
  execute_process(COMMAND ${_prefixo} ${CONSULTA} ${_json} ${_da_api}
    ERROR_VARIABLE _erro RESULT_VARIABLE _estado)
  if(NOT _estado EQUAL 0)
    string(APPEND _falhas "${_nome}: ${CONSULTA} exited with ${_estado}: ${_erro}\n")
    continue()
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${_da_ferramenta} ${_da_api}
    RESULT_VARIABLE _estado)
  if(NOT _estado EQUAL 0)
    string(APPEND _falhas "${_nome}: ParaUtf8 wrote ${_da_api}, the tool ${_da_ferramenta}\n")
  endif()
endforeach()
if(_falhas)
  message(FATAL_ERROR "${_falhas}")
endif()
