# docs/fields.md is what the build writes from the library (tools/
# ReferenciaCampos.cpp): a change to the fields, the branches, the
# composition or the diagnosis changes it, and the committed file must follow.
#   cmake -DCONSTRUIDO=<build>/docs/fields.md -DCOMETIDO=<source>/docs/fields.md -P ReferenciaCampos.cmake
file(READ ${CONSTRUIDO} _construido)
# Blessed (scripts/abencoar.sh): the build's page becomes the committed one.
if(DEFINED ENV{QVCONSULTA_ABENCOAR})
  file(COPY_FILE ${CONSTRUIDO} ${COMETIDO})
  return()
endif()
if(NOT EXISTS ${COMETIDO})
  message(FATAL_ERROR "${COMETIDO} is missing: the build wrote ${CONSTRUIDO}")
endif()
file(READ ${COMETIDO} _cometido)
if(NOT _construido STREQUAL _cometido)
  find_program(_diff diff)
  set(_diferenca "")
  if(_diff)
    execute_process(COMMAND ${_diff} -u ${COMETIDO} ${CONSTRUIDO} OUTPUT_VARIABLE _diferenca)
  endif()
  message(FATAL_ERROR "${COMETIDO} differs from what the build writes; scripts/abencoar.sh "
    "writes it, for review with git diff:\n${_diferenca}")
endif()
