# Builds the Debian packages with CPack and checks them as a machine would get
# them: their control fields and contents (dpkg-deb), then, unpacked into a
# root of their own (dpkg -x), the tool composes a query, the module finds its
# borlndmm inside that root and the pkg-config file points into it.
#   cmake -DCPACK=<cpack> -DCONFIGURACAO=<build>/CPackConfig.cmake -DSAIDA=<dir>
#         -DVERSAO=<x.y.z> -DLIBDIR=lib -DCABECALHOS=<qvconsulta/a.h;...>
#         -DPASCAL=<share/qvconsulta/pascal/A.pas;...>
#         -DPARAMETROS=<json> -DESPERADO=<sql> -P Pacote.cmake
set(_falhas "")
macro(executar)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE _saida ERROR_VARIABLE _erro
    RESULT_VARIABLE _estado)
  if(NOT _estado EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed (${_estado}):\n${_saida}\n${_erro}")
  endif()
endmacro()

file(REMOVE_RECURSE ${SAIDA})
executar(${CPACK} -G DEB --config ${CONFIGURACAO} -B ${SAIDA})

execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE _arq
  OUTPUT_STRIP_TRAILING_WHITESPACE)
set(_execucao ${SAIDA}/qvconsulta_${VERSAO}_${_arq}.deb)
set(_desenvolvimento ${SAIDA}/qvconsulta-dev_${VERSAO}_${_arq}.deb)
file(GLOB _pacotes ${SAIDA}/*.deb)
list(SORT _pacotes)
set(_esperados ${_desenvolvimento} ${_execucao})
if(NOT _pacotes STREQUAL _esperados)
  message(FATAL_ERROR "packages made: ${_pacotes}\nexpected: ${_esperados}")
endif()

# Control fields: the run-time package depends on the C and C++ run-times
# its binaries link (read by dpkg-shlibdeps) and on nothing of the
# development package, which depends on exactly this version of it.
function(campo _deb _nome _var)
  execute_process(COMMAND dpkg-deb -f ${_deb} ${_nome} OUTPUT_VARIABLE _valor
    OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE _estado)
  if(NOT _estado EQUAL 0)
    message(FATAL_ERROR "dpkg-deb -f ${_deb} ${_nome} failed")
  endif()
  set(${_var} "${_valor}" PARENT_SCOPE)
endfunction()
campo(${_execucao} Package _nome)
campo(${_execucao} Depends _dependencias)
message(STATUS "${_nome}: Depends: ${_dependencias}")
foreach(_d "libc6 (>= " "libstdc++6 (>= " "libgcc-s1 (>= ")
  string(FIND "${_dependencias}" "${_d}" _posicao)
  if(_posicao EQUAL -1)
    string(APPEND _falhas "qvconsulta does not depend on ${_d}...): ${_dependencias}\n")
  endif()
endforeach()
if(_dependencias MATCHES "qvconsulta")
  string(APPEND _falhas "qvconsulta depends on itself: ${_dependencias}\n")
endif()
campo(${_desenvolvimento} Package _nome_dev)
campo(${_desenvolvimento} Depends _dependencias_dev)
message(STATUS "${_nome_dev}: Depends: ${_dependencias_dev}")
if(NOT _nome STREQUAL "qvconsulta" OR NOT _nome_dev STREQUAL "qvconsulta-dev")
  string(APPEND _falhas "package names: ${_nome}, ${_nome_dev}\n")
endif()
if(NOT _dependencias_dev STREQUAL "qvconsulta (= ${VERSAO})")
  string(APPEND _falhas "qvconsulta-dev depends on: ${_dependencias_dev}\n")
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
set(_lib usr/${LIBDIR})
comparar(${_execucao} "usr/bin/qvconsulta;${_lib}/libQvConsulta.so;${_lib}/libborlndmm.so;${_lib}/libqvconsulta_c.so.1;${_lib}/libqvconsulta_c.so.${VERSAO}")
set(_cmake ${_lib}/cmake/QvConsulta)
set(_dev usr/include/borlndmm/borlndmm_standin.h ${_lib}/libqvconsulta_c.so
  ${_lib}/libqvconsulta_core.a ${_lib}/pkgconfig/qvconsulta.pc ${_lib}/pkgconfig/qvconsulta_c.pc
  ${_cmake}/QvConsultaConfig.cmake ${_cmake}/QvConsultaConfigVersion.cmake
  ${_cmake}/QvConsultaTargets.cmake)
foreach(_h IN LISTS CABECALHOS)
  list(APPEND _dev usr/include/${_h})
endforeach()
foreach(_u IN LISTS PASCAL)
  list(APPEND _dev usr/${_u})
endforeach()
conteudo(${_desenvolvimento} _obtido_dev)
list(FILTER _obtido_dev INCLUDE REGEX "/QvConsultaTargets-[a-z]+\\.cmake$")
comparar(${_desenvolvimento} "${_dev};${_obtido_dev}")

# Unpacked into a root of its own.
set(_raiz ${SAIDA}/raiz)
executar(dpkg -x ${_execucao} ${_raiz})
executar(dpkg -x ${_desenvolvimento} ${_raiz})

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

set(ENV{PKG_CONFIG_PATH} ${_raiz}/${_lib}/pkgconfig)
executar(pkg-config --libs qvconsulta_c)
if(NOT _saida MATCHES "^-L([^ ]+) -lqvconsulta_c")
  string(APPEND _falhas "pkg-config --libs qvconsulta_c gave: ${_saida}\n")
else()
  file(REAL_PATH ${CMAKE_MATCH_1} _libdir)
  file(REAL_PATH ${_raiz}/${_lib} _libdir_esperado)
  if(NOT _libdir STREQUAL _libdir_esperado)
    string(APPEND _falhas "pkg-config points to ${_libdir}, not into the package\n")
  endif()
endif()

if(_falhas)
  message(FATAL_ERROR "${_falhas}")
endif()
