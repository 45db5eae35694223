# Installs the build tree CONSTRUCAO into a fresh PREFIXO and checks the
# installed tree: exactly these files, no fewer and no more.
#   cmake -DCONSTRUCAO=<build> -DPREFIXO=<dir> -DCONFIG=<config> -DVERSAO=<x.y.z>
#         -DLIBDIR=lib -DBINDIR=bin -DINCLUDEDIR=include -DDOCDIR=share/doc/QvConsulta
#         -DCABECALHOS=<qvconsulta/a.h;...> -DPASCAL=<share/qvconsulta/pascal/A.pas;...>
#         -DFERRAMENTA=<share/man/man1/qvconsulta.1.gz;...> -P Instalar.cmake
file(REMOVE_RECURSE ${PREFIXO})
execute_process(
  COMMAND ${CMAKE_COMMAND} --install ${CONSTRUCAO} --prefix ${PREFIXO} --config "${CONFIG}"
  OUTPUT_VARIABLE _saida ERROR_VARIABLE _saida RESULT_VARIABLE _estado)
if(NOT _estado EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${_estado}):\n${_saida}")
endif()

if(CONFIG STREQUAL "")
  set(CONFIG noconfig)
endif()
string(TOLOWER "${CONFIG}" _config)
set(_cmake ${LIBDIR}/cmake/QvConsulta)
set(_esperados
  ${BINDIR}/qvconsulta
  ${DOCDIR}/LICENSE
  ${INCLUDEDIR}/borlndmm/borlndmm_standin.h
  ${LIBDIR}/libQvConsulta.so
  ${LIBDIR}/libborlndmm.so
  ${LIBDIR}/libqvconsulta_c.so
  ${LIBDIR}/libqvconsulta_c.so.1
  ${LIBDIR}/libqvconsulta_c.so.${VERSAO}
  ${LIBDIR}/libqvconsulta_core.a
  ${LIBDIR}/pkgconfig/qvconsulta.pc
  ${LIBDIR}/pkgconfig/qvconsulta_c.pc
  ${_cmake}/QvConsultaConfig.cmake
  ${_cmake}/QvConsultaConfigVersion.cmake
  ${_cmake}/QvConsultaTargets.cmake
  ${_cmake}/QvConsultaTargets-${_config}.cmake)
foreach(_h IN LISTS CABECALHOS)
  list(APPEND _esperados ${INCLUDEDIR}/${_h})
endforeach()
list(APPEND _esperados ${PASCAL} ${FERRAMENTA})

file(GLOB_RECURSE _instalados LIST_DIRECTORIES false RELATIVE ${PREFIXO} ${PREFIXO}/*)
list(SORT _instalados)
list(SORT _esperados)
if(NOT _instalados STREQUAL _esperados)
  set(_faltam ${_esperados})
  list(REMOVE_ITEM _faltam ${_instalados})
  set(_sobram ${_instalados})
  list(REMOVE_ITEM _sobram ${_esperados})
  message(FATAL_ERROR "installed tree in ${PREFIXO}:\n  missing: ${_faltam}\n  unexpected: ${_sobram}")
endif()
list(JOIN _instalados "\n  " _lista)
message(STATUS "installed into ${PREFIXO}:\n  ${_lista}")
