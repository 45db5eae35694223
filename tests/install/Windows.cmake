# The Windows files as shipped: built by the release preset PRESET
# (mingw32-release or mingw64-release) and installed with the component
# Runtime into a folder of their own, they are exactly ARQUIVOS in bin/ and
# the licence; none carries debug information; each imports only KERNEL32
# and msvcrt, the module borlndmm besides and the tool the ODBC manager
# (which every Windows has) for `qvconsulta run`; the module exports its entry
# point; and the tool composes the expected query (under EMULADOR).
#   cmake -DFONTE=<source> -DPRESET=<preset> -DSAIDA=<dir> -DOBJDUMP=<objdump>
#         -DEMULADOR=<wine> -DMODULO=QvConsulta.dll -DFERRAMENTA=qvconsulta.exe
#         -DARQUIVOS=<a.dll;...> -DPARAMETROS=<json> -DESPERADO=<sql> -P Windows.cmake
cmake_minimum_required(VERSION 3.25)
macro(executar)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE _saida ERROR_VARIABLE _erro
    RESULT_VARIABLE _estado WORKING_DIRECTORY ${FONTE})
  if(NOT _estado EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed (${_estado}):\n${_saida}\n${_erro}")
  endif()
endmacro()

file(REMOVE_RECURSE ${SAIDA})
set(_construcao ${SAIDA}/construcao)
set(_envio ${SAIDA}/envio)
executar(${CMAKE_COMMAND} --preset ${PRESET} -B ${_construcao})
executar(${CMAKE_COMMAND} --build ${_construcao} --parallel 4)
executar(${CMAKE_COMMAND} --install ${_construcao} --component Runtime --prefix ${_envio})

set(_falhas "")
file(GLOB_RECURSE _instalados LIST_DIRECTORIES false RELATIVE ${_envio} ${_envio}/*)
set(_esperados share/doc/QvConsulta/LICENSE)
foreach(_arquivo IN LISTS ARQUIVOS)
  list(APPEND _esperados bin/${_arquivo})
endforeach()
list(SORT _instalados)
list(SORT _esperados)
if(NOT _instalados STREQUAL _esperados)
  string(APPEND _falhas "${PRESET} ships ${_instalados}, not ${_esperados}\n")
endif()

foreach(_arquivo IN LISTS ARQUIVOS)
  set(_caminho ${_envio}/bin/${_arquivo})
  file(SIZE ${_caminho} _tamanho)
  message(STATUS "${_arquivo}: ${_tamanho} bytes")
  executar(${OBJDUMP} -h ${_caminho})
  if(_saida MATCHES "\\.debug_[a-z_]+")
    string(APPEND _falhas "${_arquivo} carries debug information (${CMAKE_MATCH_0})\n")
  endif()
  executar(${OBJDUMP} -p ${_caminho})
  set(_permitidas KERNEL32.dll msvcrt.dll)
  if(_arquivo STREQUAL MODULO)
    list(APPEND _permitidas borlndmm.dll)
    if(NOT _saida MATCHES "\\] DLLConsultaExecutivaGeral\n")
      string(APPEND _falhas "${_arquivo} does not export DLLConsultaExecutivaGeral\n")
    endif()
  elseif(_arquivo STREQUAL FERRAMENTA)
    list(APPEND _permitidas ODBC32.dll)
  endif()
  string(REGEX MATCHALL "DLL Name: [^\n]+" _importacoes "${_saida}")
  # Every Windows program imports KERNEL32: none read means objdump was misread.
  if(NOT _importacoes MATCHES "DLL Name: KERNEL32.dll")
    string(APPEND _falhas "${_arquivo}: no KERNEL32.dll among the imports read (${_importacoes})\n")
  endif()
  foreach(_importacao IN LISTS _importacoes)
    string(REPLACE "DLL Name: " "" _dll "${_importacao}")
    if(NOT _dll IN_LIST _permitidas)
      string(APPEND _falhas "${_arquivo} imports ${_dll}\n")
    endif()
  endforeach()
endforeach()

separate_arguments(_emulador UNIX_COMMAND "${EMULADOR}")
executar(${_emulador} ${_envio}/bin/${FERRAMENTA} ${PARAMETROS})
file(READ ${ESPERADO} _esperado)
if(NOT _saida STREQUAL "${_esperado}\n")
  string(APPEND _falhas "the shipped ${FERRAMENTA} printed another query:\n${_saida}\n${_erro}\n")
endif()

if(_falhas)
  message(FATAL_ERROR "${_falhas}")
endif()
