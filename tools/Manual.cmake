# The manual page, made by help2man from the tool's --help and, where the
# tool has it, run --help: both helps are its one source. run's help gives
# the section RUN SUBCOMMAND (its synopsis, description and options), its
# Environment paragraph joins the tool's in ENVIRONMENT, its Exit status list
# goes with the tool's own into EXIT STATUS, and EXAMPLES holds both helps'
# Examples, each command in bold over what it does.
#
#   cmake -DHELP2MAN=<help2man> -DPROGRAMA=<tool> -DNOME=<NAME line> -DSAIDA=<page.1>
#         -P Manual.cmake
# writes SAIDA and SAIDA.gz (gzip -9n).

function(help2man _saida)
  execute_process(COMMAND ${HELP2MAN} --no-info --locale=C.UTF-8 "--name=${NOME}" ${ARGN}
      --output=${_saida} ${PROGRAMA}
    RESULT_VARIABLE _estado ERROR_VARIABLE _erro)
  if(NOT _estado EQUAL 0)
    message(FATAL_ERROR "help2man ${ARGN} failed (${_estado}): ${_erro}")
  endif()
endfunction()

# The body of section `_titulo` (".SH DESCRIPTION", ".SS \"Exit status:\"")
# of `_pagina`, up to the next section or subsection; empty when it has none.
function(secao _pagina _titulo _var)
  set(${_var} "" PARENT_SCOPE)
  string(FIND "${_pagina}" "\n${_titulo}\n" _inicio)
  if(_inicio EQUAL -1)
    return()
  endif()
  string(LENGTH "\n${_titulo}\n" _n)
  math(EXPR _inicio "${_inicio} + ${_n}")
  string(SUBSTRING "${_pagina}" ${_inicio} -1 _resto)
  string(REGEX REPLACE "\n\\.S[HS] .*" "\n" _corpo "\n${_resto}")
  string(REGEX REPLACE "^\n" "" _corpo "${_corpo}")
  set(${_var} "${_corpo}" PARENT_SCOPE)
endfunction()

# The Examples paragraph of a help as roff: a command (two blanks in) in
# bold, what it does (six blanks in) under it.
function(exemplos _ajuda _var)
  set(_roff "")
  string(FIND "${_ajuda}" "\nExamples:\n" _inicio)
  if(_inicio EQUAL -1)
    set(${_var} "" PARENT_SCOPE)
    return()
  endif()
  math(EXPR _inicio "${_inicio} + 11")
  string(SUBSTRING "${_ajuda}" ${_inicio} -1 _resto)
  string(REPLACE "\\" "\\e" _resto "${_resto}")
  string(REPLACE "-" "\\-" _resto "${_resto}")
  # Line by line up to the paragraph's end (a list would split at ';').
  while(NOT _resto STREQUAL "")
    string(FIND "${_resto}" "\n" _fim)
    if(_fim EQUAL -1)
      set(_linha "${_resto}")
      set(_resto "")
    else()
      string(SUBSTRING "${_resto}" 0 ${_fim} _linha)
      math(EXPR _fim "${_fim} + 1")
      string(SUBSTRING "${_resto}" ${_fim} -1 _resto)
    endif()
    if(_linha MATCHES "^      (.+)$")
      string(APPEND _roff "${CMAKE_MATCH_1}\n")
    elseif(_linha MATCHES "^  (.+)$")
      string(APPEND _roff ".TP\n\\&\\fB${CMAKE_MATCH_1}\\fR\n")
    else()
      break()
    endif()
  endwhile()
  set(${_var} "${_roff}" PARENT_SCOPE)
endfunction()

get_filename_component(_pasta ${SAIDA} DIRECTORY)
set(_inclusao ${SAIDA}.h2m)
set(_run "")
execute_process(COMMAND ${PROGRAMA} --help OUTPUT_VARIABLE _ajuda RESULT_VARIABLE _estado)
if(NOT _estado EQUAL 0)
  message(FATAL_ERROR "${PROGRAMA} --help failed (${_estado})")
endif()
exemplos("${_ajuda}" _exemplos)
execute_process(COMMAND ${PROGRAMA} run --help OUTPUT_VARIABLE _ajuda_run RESULT_VARIABLE _estado
  ERROR_QUIET)
if(_estado EQUAL 0)
  exemplos("${_ajuda_run}" _exemplos_run)
  string(APPEND _exemplos "${_exemplos_run}")
  help2man(${SAIDA}.run "--help-option=run --help")
  file(READ ${SAIDA}.run _pagina_run)
  file(REMOVE ${SAIDA}.run)
  secao("${_pagina_run}" ".SH SYNOPSIS" _sinopse)
  secao("${_pagina_run}" ".SH DESCRIPTION" _descricao)
  secao("${_pagina_run}" ".SH ENVIRONMENT" _ambiente)
  secao("${_pagina_run}" ".SS \"Exit status:\"" _estados_run)
  if(_descricao STREQUAL "" OR _ambiente STREQUAL "" OR _estados_run STREQUAL ""
     OR _exemplos_run STREQUAL "")
    message(FATAL_ERROR "run --help lacks its description, Environment, Exit status or Examples")
  endif()
  set(_run "[RUN SUBCOMMAND]\n${_sinopse}.PP\n${_descricao}\n[<ENVIRONMENT]\n${_ambiente}\n")
endif()
if(NOT _exemplos STREQUAL "")
  string(APPEND _run "[=EXAMPLES]\n${_exemplos}\n")
endif()
# A roff comment holds the place of EXIT STATUS's lists (help2man leaves an
# empty section out).
set(_lugar ".\\\" the exit statuses")
file(WRITE ${_inclusao} "${_run}[EXIT STATUS]\n${_lugar}\n")
help2man(${SAIDA} --include=${_inclusao})
file(REMOVE ${_inclusao})

# The tool's own Exit status list leaves its description for EXIT STATUS,
# beside run's.
file(READ ${SAIDA} _pagina)
secao("${_pagina}" ".SS \"Exit status:\"" _estados)
if(_estados STREQUAL "")
  message(FATAL_ERROR "--help lacks its Exit status list")
endif()
string(REPLACE "\n.SS \"Exit status:\"\n${_estados}" "\n" _pagina "${_pagina}")
set(_todos ".SS qvconsulta\n${_estados}")
if(NOT _run STREQUAL "")
  string(APPEND _todos ".SS \"qvconsulta run\"\n${_estados_run}")
endif()
string(REPLACE "${_lugar}\n" "${_todos}" _pagina "${_pagina}")
file(WRITE ${SAIDA} "${_pagina}")
execute_process(COMMAND gzip -9nf ${SAIDA} RESULT_VARIABLE _estado)
if(NOT _estado EQUAL 0)
  message(FATAL_ERROR "gzip -9n ${SAIDA} failed")
endif()
