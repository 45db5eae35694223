# Runs tests/pagina/pagina.test.mjs: installs its package-lock.json into the
# build folder (npm ci, again only when the lock changed), then runs it with
# the Chromium and the Node.js found on PATH. Where either is missing, it says
# so and the test counts as skipped (the line "SKIPPED: ...").
#   cmake -DFONTE=<tests/pagina> -DPASTA=<build folder> -DPROGRAMA=<qvconsulta>
#         -DRAIZ=<folder> -DTEXTOS=<file;...> -P Navegador.cmake
# The texts are named from RAIZ, where the tool runs, as a person would name them.
find_program(NODE NAMES node nodejs)
find_program(CHROMIUM NAMES chromium chromium-browser)
if(NOT NODE OR NOT CHROMIUM)
  set(_falta)
  if(NOT NODE)
    list(APPEND _falta "no Node.js (node, version 20 or later) on PATH")
  endif()
  if(NOT CHROMIUM)
    list(APPEND _falta "no Chromium (chromium) on PATH, which scripts/deps.sh test installs")
  endif()
  list(JOIN _falta "; " _falta)
  message("SKIPPED: the page of --explain --html is not tried in a browser: ${_falta}")
  return()
endif()
find_program(NPM npm)
if(NOT NPM)
  message(FATAL_ERROR "Node.js is here but npm is not: cannot install playwright-core")
endif()

set(_modulos ${PASTA}/npm)
file(MAKE_DIRECTORY ${_modulos})
set(_selo ${_modulos}/node_modules/.qvconsulta-package-lock.json)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${FONTE}/package-lock.json ${_selo}
  RESULT_VARIABLE _mudou OUTPUT_QUIET ERROR_QUIET)
if(_mudou)
  file(COPY ${FONTE}/package.json ${FONTE}/package-lock.json DESTINATION ${_modulos})
  execute_process(COMMAND ${NPM} ci --no-audit --no-fund --loglevel=error
    WORKING_DIRECTORY ${_modulos} RESULT_VARIABLE _estado)
  if(NOT _estado EQUAL 0)
    message(FATAL_ERROR "npm ci failed in ${_modulos} (exit ${_estado})")
  endif()
  file(COPY_FILE ${FONTE}/package-lock.json ${_selo})
endif()

execute_process(
  COMMAND ${NODE} ${FONTE}/pagina.test.mjs ${_modulos} ${PROGRAMA} ${CHROMIUM} ${PASTA} ${TEXTOS}
  WORKING_DIRECTORY ${RAIZ} RESULT_VARIABLE _estado)
if(NOT _estado EQUAL 0)
  message(FATAL_ERROR "the page's test failed (exit ${_estado})")
endif()
