# The diagnosis example of docs/diagnostics.md ("## A text with mistakes")
# against the tool: its JSON block is EXEMPLO, byte for byte; the next block
# is what --explain prints for it (run as the page runs it, from the top of
# the repository, on examples/com_avisos.json);
# the third, the findings of the same text with VendaDireta
# true; and with "Periodo" spelled so and no trailing comma, --strict exits
# with 0.
#   cmake -DPROGRAMA=<qvconsulta> -DPAGINA=docs/diagnostics.md -DEXEMPLO=<com_avisos.json>
#         -DTEMP=<dir> -P Diagnostico.cmake
file(READ ${PAGINA} _pagina)
string(FIND "${_pagina}" "\n## A text with mistakes\n" _inicio)
if(_inicio EQUAL -1)
  message(FATAL_ERROR "${PAGINA} has no section \"## A text with mistakes\"")
endif()
math(EXPR _inicio "${_inicio} + 1")
string(SUBSTRING "${_pagina}" ${_inicio} -1 _secao)
string(FIND "${_secao}" "\n## " _fim)
string(SUBSTRING "${_secao}" 0 ${_fim} _secao)

# The section's fenced blocks, in order: _bloco0, _bloco1, ...
set(_n 0)
set(_resto "${_secao}")
while(_resto MATCHES "\n```[a-z]*\n")
  string(FIND "${_resto}" "${CMAKE_MATCH_0}" _abre)
  string(LENGTH "${CMAKE_MATCH_0}" _marca)
  math(EXPR _abre "${_abre} + ${_marca}")
  string(SUBSTRING "${_resto}" ${_abre} -1 _resto)
  string(FIND "${_resto}" "```\n" _fecha)
  string(SUBSTRING "${_resto}" 0 ${_fecha} _bloco${_n})
  math(EXPR _fecha "${_fecha} + 3")
  string(SUBSTRING "${_resto}" ${_fecha} -1 _resto)
  math(EXPR _n "${_n} + 1")
endwhile()
if(_n LESS 3)
  message(FATAL_ERROR "${PAGINA}'s example has ${_n} code blocks, not the text, its --explain output and the warnings after the fix")
endif()
set(_texto "${_bloco0}")
set(_explicacao "${_bloco1}")
set(_avisos "${_bloco2}")

set(_falhas "")
file(READ ${EXEMPLO} _exemplo)
if(NOT _texto STREQUAL _exemplo)
  string(APPEND _falhas "${PAGINA}'s example text is not ${EXEMPLO}\n")
endif()

# The tool runs where examples/com_avisos.json names the text, as on the
# page: from the source folder, and for the texts made from it, from a
# folder of their own that holds them under that name.
get_filename_component(_pasta_exemplos ${EXEMPLO} DIRECTORY)
get_filename_component(_fonte ${_pasta_exemplos} DIRECTORY)
file(RELATIVE_PATH _nome ${_fonte} ${EXEMPLO})
macro(rodar _pasta)
  execute_process(COMMAND ${PROGRAMA} ${ARGN} ${_nome} WORKING_DIRECTORY ${_pasta}
    OUTPUT_VARIABLE _saida ERROR_VARIABLE _erro RESULT_VARIABLE _estado)
endmacro()

rodar(${_fonte} --explain)
set(_saida_explicacao "${_saida}")
if(NOT _estado EQUAL 0 OR NOT _saida STREQUAL _explicacao)
  string(APPEND _falhas "qvconsulta --explain ${EXEMPLO} (exit ${_estado}) prints, unlike ${PAGINA}:\n${_saida}${_erro}\n")
endif()

string(REPLACE "\"VendaDireta\": \"sim\"" "\"VendaDireta\": true" _corrigido "${_exemplo}")
file(WRITE ${TEMP}/venda_direta/${_nome} "${_corrigido}")
rodar(${TEMP}/venda_direta --explain)
string(FIND "${_saida}" "\nErrors: " _posicao)
if(_posicao EQUAL -1)
  set(_depois "${_saida}")
else()
  math(EXPR _posicao "${_posicao} + 1")
  string(SUBSTRING "${_saida}" ${_posicao} -1 _depois)
endif()
if(_corrigido STREQUAL _exemplo OR NOT _depois STREQUAL _avisos)
  string(APPEND _falhas "with VendaDireta true the warnings are, unlike ${PAGINA}:\n${_depois}\n")
endif()

string(REPLACE "\"periodo\"" "\"Periodo\"" _limpo "${_corrigido}")
string(REPLACE "\"1.1, 1.2,\"" "\"1.1, 1.2\"" _limpo "${_limpo}")
file(WRITE ${TEMP}/limpo/${_nome} "${_limpo}")
rodar(${TEMP}/limpo --strict)
if(NOT _estado EQUAL 0)
  string(APPEND _falhas "with \"Periodo\" and no trailing comma, --strict exits with ${_estado}:\n${_erro}\n")
endif()

# Blessed (scripts/abencoar.sh): the page's blocks become the file and what
# the tool prints for it, for git diff to show.
if(DEFINED ENV{QVCONSULTA_ABENCOAR})
  set(_nova "${_secao}")
  foreach(_par "_texto;_exemplo" "_explicacao;_saida_explicacao" "_avisos;_depois")
    list(GET _par 0 _velho)
    list(GET _par 1 _novo)
    string(FIND "${_nova}" "${${_velho}}" _onde)
    string(LENGTH "${${_velho}}" _tamanho)
    string(SUBSTRING "${_nova}" 0 ${_onde} _antes)
    math(EXPR _resto "${_onde} + ${_tamanho}")
    string(SUBSTRING "${_nova}" ${_resto} -1 _apos)
    set(_nova "${_antes}${${_novo}}${_apos}")
  endforeach()
  string(REPLACE "${_secao}" "${_nova}" _pagina "${_pagina}")
  file(WRITE ${PAGINA} "${_pagina}")
  return()
endif()

if(_falhas)
  message(FATAL_ERROR "${_falhas}")
endif()
