# The version resource of each Windows file the project ships (the module,
# borlndmm, the C API library, the tool): what Explorer, installers and
# deployment scripts read (GetFileVersionInfo) to tell which release a
# machine has. One template, cmake/versao.rc.in, filled per target: the
# version from project(VERSION), the copyright line from LICENSE, the file's
# own name and type from the target, and the description the caller gives.
#   qvconsulta_recurso_versao(<target> "<description>")
# does nothing on other platforms.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE QVCONSULTA_COPYRIGHT REGEX "^Copyright \\(c\\) " LIMIT_COUNT 1)
if(NOT QVCONSULTA_COPYRIGHT)
  message(FATAL_ERROR "LICENSE has no \"Copyright (c) ...\" line")
endif()
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/LICENSE)

function(qvconsulta_recurso_versao alvo descricao)
  if(NOT WIN32)
    return()
  endif()
  set(QVCONSULTA_ALVO ${alvo})
  set(QVCONSULTA_DESCRICAO "${descricao}")
  set(_modelo ${CMAKE_CURRENT_BINARY_DIR}/${alvo}_versao.rc.in)
  set(_rc ${CMAKE_CURRENT_BINARY_DIR}/${alvo}_versao.rc)
  # The project's values first; the target's (its file name and type) when
  # the build is generated.
  configure_file(${PROJECT_SOURCE_DIR}/cmake/versao.rc.in ${_modelo} @ONLY)
  file(GENERATE OUTPUT ${_rc} INPUT ${_modelo})
  target_sources(${alvo} PRIVATE ${_rc})
endfunction()
