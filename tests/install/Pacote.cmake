# Builds the Debian packages as `cpack --preset deb` does, from a build of
# the deb preset, and checks them as a machine would get them: their control
# fields and contents (dpkg-deb), lintian, then, unpacked into a root of their
# own (dpkg -x), the tool composes a query, the module finds its borlndmm
# inside that root, the pkg-config files name the system's folders, and the
# examples of a C and a C++ host build against the root and run.
#   cmake -DFONTE=<source> -DCPACK=<cpack> -DSAIDA=<dir> -DVERSAO=<x.y.z>
#         -DCABECALHOS=<qvconsulta/a.h;...> -DPASCAL=<share/qvconsulta/pascal/A.pas;...>
#         -DREFERENCIAS=<docs/a.md;...>
#         -DFERRAMENTA=<share/man/man1/qvconsulta.1.gz;...> -DPARAMETROS=<json> -DESPERADO=<sql>
#         -DGERADOR=... -DCONFIG=... -DC_COMPILADOR=... -DCXX_COMPILADOR=...
#         -P Pacote.cmake
set(_falhas "")
macro(executar)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE _saida ERROR_VARIABLE _erro
    RESULT_VARIABLE _estado)
  if(NOT _estado EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed (${_estado}):\n${_saida}\n${_erro}")
  endif()
endmacro()

find_program(_lintian lintian)
if(NOT _lintian)
  message(FATAL_ERROR "lintian is not installed (scripts/deps.sh test installs it)")
endif()

file(REMOVE_RECURSE ${SAIDA})
set(_construcao ${SAIDA}/construcao)
execute_process(COMMAND ${CMAKE_COMMAND} --preset deb -B ${_construcao}
  WORKING_DIRECTORY ${FONTE} OUTPUT_VARIABLE _saida ERROR_VARIABLE _erro RESULT_VARIABLE _estado)
if(NOT _estado EQUAL 0)
  message(FATAL_ERROR "cmake --preset deb failed (${_estado}):\n${_saida}\n${_erro}")
endif()
executar(${CMAKE_COMMAND} --build ${_construcao} --parallel 4)
executar(${CPACK} -G DEB --config ${_construcao}/CPackConfig.cmake -B ${SAIDA})
if("${_saida}${_erro}" MATCHES "[^\n]*[Ww]arning[^\n]*")
  string(APPEND _falhas "cpack warns: ${CMAKE_MATCH_0}\n")
endif()

# Libraries in the multiarch folder.
executar(dpkg-architecture -qDEB_HOST_MULTIARCH)
string(STRIP "${_saida}" _multiarch)
file(STRINGS ${_construcao}/CMakeCache.txt _libdir REGEX "^CMAKE_INSTALL_LIBDIR:")
string(REGEX REPLACE "^[^=]*=" "" _libdir "${_libdir}")
if(NOT _libdir STREQUAL "lib/${_multiarch}")
  message(FATAL_ERROR "the package build installs its libraries in ${_libdir}, not lib/${_multiarch}")
endif()
set(_lib usr/${_libdir})

executar(dpkg --print-architecture)
string(STRIP "${_saida}" _arq)
file(GLOB _pacotes RELATIVE ${SAIDA} ${SAIDA}/*.deb)
list(SORT _pacotes)
if(NOT _pacotes MATCHES "^qvconsulta-dev_${VERSAO}-[^_;]+_${_arq}\\.deb;qvconsulta_${VERSAO}-[^_;]+_${_arq}\\.deb$")
  message(FATAL_ERROR "packages made: ${_pacotes}\nexpected qvconsulta and qvconsulta-dev ${VERSAO}-<revision>")
endif()
list(GET _pacotes 0 _desenvolvimento)
list(GET _pacotes 1 _execucao)
set(_desenvolvimento ${SAIDA}/${_desenvolvimento})
set(_execucao ${SAIDA}/${_execucao})

# Control fields: the run-time package depends on the libraries its binaries
# link (read by dpkg-shlibdeps, each with its version), which are the ones
# docs/installing.md lists ("On a machine: the Debian packages"), and on
# nothing of the development package, which depends on exactly this version
# of it.
function(campo _deb _nome _var)
  execute_process(COMMAND dpkg-deb -f ${_deb} ${_nome} OUTPUT_VARIABLE _valor
    OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE _estado)
  if(NOT _estado EQUAL 0)
    message(FATAL_ERROR "dpkg-deb -f ${_deb} ${_nome} failed")
  endif()
  set(${_var} "${_valor}" PARENT_SCOPE)
endfunction()
campo(${_execucao} Package _nome)
campo(${_execucao} Version _versao)
campo(${_execucao} Depends _dependencias)
message(STATUS "${_nome} ${_versao}: Depends: ${_dependencias}")
set(_instalacao ${FONTE}/docs/installing.md)
file(READ ${_instalacao} _pagina)
string(REGEX REPLACE "[ \n]+" " " _pagina "${_pagina}")
if(NOT _pagina MATCHES "`qvconsulta` holds the run-time: [^;]*; it depends on ([^()]*) only \\(")
  message(FATAL_ERROR "${_instalacao} says no \"`qvconsulta` holds the run-time: ...; it depends on ... only (\"")
endif()
string(REGEX REPLACE ",? and |, " ";" _nomes_pagina "${CMAKE_MATCH_1}")
list(SORT _nomes_pagina)
string(REPLACE ", " ";" _itens "${_dependencias}")
set(_nomes)
foreach(_item IN LISTS _itens)
  if(NOT _item MATCHES "^([a-z0-9.+-]+) \\(>= [^)]+\\)$")
    string(APPEND _falhas "qvconsulta's dependency ${_item} names no version: ${_dependencias}\n")
  endif()
  string(REGEX REPLACE " .*" "" _item "${_item}")
  list(APPEND _nomes ${_item})
endforeach()
list(SORT _nomes)
if(NOT _nomes STREQUAL _nomes_pagina)
  string(APPEND _falhas "qvconsulta depends on ${_dependencias}; ${_instalacao} says ${_nomes_pagina}\n")
endif()
campo(${_desenvolvimento} Package _nome_dev)
campo(${_desenvolvimento} Depends _dependencias_dev)
message(STATUS "${_nome_dev}: Depends: ${_dependencias_dev}")
if(NOT _nome STREQUAL "qvconsulta" OR NOT _nome_dev STREQUAL "qvconsulta-dev")
  string(APPEND _falhas "package names: ${_nome}, ${_nome_dev}\n")
endif()
if(NOT _dependencias_dev STREQUAL "qvconsulta (= ${_versao})")
  string(APPEND _falhas "qvconsulta-dev depends on: ${_dependencias_dev}\n")
endif()
# The shlibs file: a package linking libqvconsulta_c.so.1 depends on this
# version or a later one.
string(REGEX MATCH "^[0-9]+" _maior "${VERSAO}")
executar(dpkg-deb -I ${_execucao} shlibs)
if(NOT _saida STREQUAL "libqvconsulta_c ${_maior} qvconsulta (>= ${_versao})\n")
  string(APPEND _falhas "qvconsulta's shlibs file holds: ${_saida}\n")
endif()
campo(${_execucao} Maintainer _mantenedor)
if(_mantenedor MATCHES "@localhost>$" OR NOT _mantenedor MATCHES "^[^<]+ <[^@>]+@[^@>]+\\.[a-z]+>$")
  string(APPEND _falhas "Maintainer: ${_mantenedor}\n")
endif()

# Contents, files and links (directories left out).
function(conteudo _deb _var)
  execute_process(COMMAND dpkg-deb -c ${_deb} OUTPUT_VARIABLE _lista RESULT_VARIABLE _estado)
  if(NOT _estado EQUAL 0)
    message(FATAL_ERROR "dpkg-deb -c ${_deb} failed")
  endif()
  string(REPLACE "\n" ";" _linhas "${_lista}")
  set(_arquivos)
  foreach(_l IN LISTS _linhas)
    if(_l MATCHES "^[-l][^ ]+ +[^ ]+ +[0-9]+ [^ ]+ [^ ]+ \\./([^ ]+)")
      list(APPEND _arquivos ${CMAKE_MATCH_1})
    endif()
  endforeach()
  list(SORT _arquivos)
  set(${_var} "${_arquivos}" PARENT_SCOPE)
endfunction()
macro(comparar _deb _esperado)
  conteudo(${_deb} _obtido)
  set(_e ${_esperado})
  list(SORT _e)
  list(JOIN _obtido "\n  " _lista)
  message(STATUS "${_deb}:\n  ${_lista}")
  if(NOT _obtido STREQUAL _e)
    string(APPEND _falhas "${_deb} holds:\n  ${_obtido}\nexpected:\n  ${_e}\n")
  endif()
endmacro()
# Debian's files of a package: copyright, changelog, lintian overrides.
macro(debian _pacote _var)
  list(APPEND ${_var} usr/share/doc/${_pacote}/copyright
    usr/share/doc/${_pacote}/changelog.Debian.gz usr/share/lintian/overrides/${_pacote})
endmacro()
set(_run usr/bin/qvconsulta ${_lib}/libQvConsulta.so ${_lib}/libborlndmm.so
  ${_lib}/libqvconsulta_c.so.1 ${_lib}/libqvconsulta_c.so.${VERSAO}
  usr/share/doc/qvconsulta/changelog.gz)
foreach(_f IN LISTS FERRAMENTA)
  list(APPEND _run usr/${_f})
endforeach()
debian(qvconsulta _run)
comparar(${_execucao} "${_run}")
set(_cmake ${_lib}/cmake/QvConsulta)
set(_dev usr/include/borlndmm/borlndmm_standin.h ${_lib}/libqvconsulta_c.so
  ${_lib}/libqvconsulta_core.a ${_lib}/pkgconfig/qvconsulta.pc ${_lib}/pkgconfig/qvconsulta_c.pc
  ${_cmake}/QvConsultaConfig.cmake ${_cmake}/QvConsultaConfigVersion.cmake
  ${_cmake}/QvConsultaTargets.cmake ${_cmake}/QvConsultaTargets-release.cmake)
foreach(_h IN LISTS CABECALHOS)
  list(APPEND _dev usr/include/${_h})
endforeach()
foreach(_u IN LISTS PASCAL)
  list(APPEND _dev usr/${_u})
endforeach()
foreach(_documento README.md ${REFERENCIAS})
  list(APPEND _dev usr/share/doc/qvconsulta-dev/${_documento}.gz)
endforeach()
debian(qvconsulta-dev _dev)
comparar(${_desenvolvimento} "${_dev}")

# lintian: no error, and no warning that the packages' overrides do not
# explain.
execute_process(COMMAND ${_lintian} --fail-on error,warning --display-info
    ${_execucao} ${_desenvolvimento}
  OUTPUT_VARIABLE _saida ERROR_VARIABLE _erro RESULT_VARIABLE _estado)
message(STATUS "lintian (exit ${_estado}):\n${_saida}")
if(NOT _estado EQUAL 0)
  string(APPEND _falhas "lintian fails the packages (exit ${_estado}):\n${_saida}\n${_erro}\n")
endif()

# Unpacked into a root of its own.
set(_raiz ${SAIDA}/raiz)
executar(dpkg -x ${_execucao} ${_raiz})
executar(dpkg -x ${_desenvolvimento} ${_raiz})

# The documentation is the source's README and reference pages.
foreach(_documento README.md ${REFERENCIAS})
  executar(gzip -dc ${_raiz}/usr/share/doc/qvconsulta-dev/${_documento}.gz)
  file(READ ${FONTE}/${_documento} _fonte)
  if(NOT _saida STREQUAL _fonte)
    string(APPEND _falhas "qvconsulta-dev's ${_documento}.gz is not the source's ${_documento}\n")
  endif()
endforeach()

executar(${_raiz}/usr/bin/qvconsulta ${PARAMETROS})
file(READ ${ESPERADO} _esperado)
if(NOT _saida STREQUAL "${_esperado}\n")
  string(APPEND _falhas "the packaged tool printed another query:\n${_saida}\n")
endif()

# The module resolves borlndmm inside the root, through its run path.
executar(ldd ${_raiz}/${_lib}/libQvConsulta.so)
string(FIND "${_saida}" "libborlndmm.so => ${_raiz}/${_lib}/libborlndmm.so" _posicao)
if(_posicao EQUAL -1)
  string(APPEND _falhas "the packaged module does not find its borlndmm:\n${_saida}\n")
endif()

# The .pc files name /usr and its folders, which pkg-config leaves out of the
# flags, and those folders hold what they promise.
set(ENV{PKG_CONFIG_PATH} ${_raiz}/${_lib}/pkgconfig)
foreach(_pc _cflags _libs _cabecalho _biblioteca IN ZIP_LISTS
    "qvconsulta;qvconsulta_c" "-std=c++20;" "-lqvconsulta_core;-lqvconsulta_c"
    "qvconsulta/qvconsulta.h;qvconsulta/qvconsulta_c.h"
    "libqvconsulta_core.a;libqvconsulta_c.so")
  executar(pkg-config --variable=prefix --variable=includedir --variable=libdir ${_pc})
  string(STRIP "${_saida}" _pastas)
  if(NOT _pastas STREQUAL "/usr /usr/include /usr/${_libdir}")
    string(APPEND _falhas "${_pc}.pc names prefix, includedir and libdir ${_pastas}\n")
  endif()
  executar(pkg-config --cflags --libs ${_pc})
  string(STRIP "${_saida}" _flags)
  string(STRIP "${_cflags} ${_libs}" _flags_esperadas)
  if(NOT _flags STREQUAL _flags_esperadas)
    string(APPEND _falhas "pkg-config --cflags --libs ${_pc} gives \"${_flags}\", not \"${_flags_esperadas}\"\n")
  endif()
  if(NOT EXISTS ${_raiz}/usr/include/${_cabecalho} OR NOT EXISTS ${_raiz}/${_lib}/${_biblioteca})
    string(APPEND _falhas "the packages hold no ${_cabecalho} or ${_lib}/${_biblioteca}\n")
  endif()
endforeach()
unset(ENV{PKG_CONFIG_PATH})

# The examples of a C and a C++ host, built against the unpacked packages.
foreach(_linguagem c cpp)
  execute_process(COMMAND ${CMAKE_COMMAND} -DFONTE=${FONTE}/examples/${_linguagem}
      -DBINARIO=${SAIDA}/exemplo-${_linguagem} -DPREFIXO=${_raiz}/usr
      -DGERADOR=${GERADOR} -DCONFIG=${CONFIG} -DC_COMPILADOR=${C_COMPILADOR}
      -DCXX_COMPILADOR=${CXX_COMPILADOR} -DPARAMETROS=${PARAMETROS} -DESPERADO=${ESPERADO}
      -DPROGRAMA=compor -P ${CMAKE_CURRENT_LIST_DIR}/Consumidor.cmake
    OUTPUT_VARIABLE _saida ERROR_VARIABLE _erro RESULT_VARIABLE _estado)
  if(NOT _estado EQUAL 0)
    string(APPEND _falhas "examples/${_linguagem} against the packages:\n${_saida}${_erro}\n")
  endif()
endforeach()

if(_falhas)
  message(FATAL_ERROR "${_falhas}")
endif()
