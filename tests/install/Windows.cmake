# The Windows zip as shipped: the release preset PRESET (mingw32-release or
# mingw64-release) built in a folder of its own and packed by cpack, which
# prints no warning and makes exactly qvconsulta-VERSAO-SUFIXO.zip and its
# .sha256. Unpacked into an empty folder, the zip holds one folder of that
# name with exactly the files cmake/Windows.cmake lists, and SHA256SUMS gives
# the sum of each. Of the four binaries, none carries debug information; each
# imports only KERNEL32 and msvcrt, the module borlndmm besides and the tool
# the ODBC manager (which every Windows has) for `qvconsulta run`; the module
# exports its entry point; each carries the version resource the C API
# library's qvconsulta_versao() gives (RECURSOS reads them). Then, from the
# unpacked folder and under EMULADOR: the tool composes the expected query; so
# does a C host (examples/c/compor.c) built against the folder's header and
# import library; and, on 32-bit, where Free Pascal hosts run, the suite's
# Pascal host built with the folder's units passes its golden group.
#   cmake -DFONTE=<source> -DPRESET=<preset> -DSAIDA=<dir> -DCPACK=<cpack> -DVERSAO=<x.y.z>
#         -DSUFIXO=win32|win64 -DOBJDUMP=<objdump> -DEMULADOR=<wine>
#         -DMODULO=QvConsulta.dll -DFERRAMENTA=qvconsulta.exe -DBIBLIOTECA=libqvconsulta_c.dll
#         -DIMPORTACAO=libqvconsulta_c.dll.a -DARQUIVOS=<a.dll;...>
#         -DREFERENCIAS=<docs/a.md;...> -DRECURSOS=<RecursosVersao.exe> -DCOPYRIGHT=<line>
#         -DC_COMPILADOR=<gcc> [-DFPC=<folder of bin/ppc386 and units/i386-win32/>]
#         -DGOLDEN=<dir> -DPARAMETROS=<json> -DESPERADO=<sql> -P Windows.cmake
cmake_minimum_required(VERSION 3.25)
macro(executar)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE _saida ERROR_VARIABLE _erro
    RESULT_VARIABLE _estado WORKING_DIRECTORY ${FONTE})
  if(NOT _estado EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed (${_estado}):\n${_saida}\n${_erro}")
  endif()
endmacro()
separate_arguments(_emulador UNIX_COMMAND "${EMULADOR}")

file(REMOVE_RECURSE ${SAIDA})
set(_construcao ${SAIDA}/construcao)
set(_pacotes ${SAIDA}/pacotes)
executar(${CMAKE_COMMAND} --preset ${PRESET} -B ${_construcao})
executar(${CMAKE_COMMAND} --build ${_construcao} --parallel 4)
executar(${CPACK} --config ${_construcao}/CPackConfig.cmake -B ${_pacotes})
set(_falhas "")
if("${_saida}${_erro}" MATCHES "[^\n]*[Ww]arning[^\n]*")
  string(APPEND _falhas "cpack warns: ${CMAKE_MATCH_0}\n")
endif()

set(_nome qvconsulta-${VERSAO}-${SUFIXO})
set(_zip ${_pacotes}/${_nome}.zip)
file(GLOB _feitos RELATIVE ${_pacotes} LIST_DIRECTORIES false ${_pacotes}/*)
list(SORT _feitos)
if(NOT _feitos STREQUAL "${_nome}.zip;${_nome}.zip.sha256")
  message(FATAL_ERROR "cpack made ${_feitos}, not ${_nome}.zip and ${_nome}.zip.sha256")
endif()
file(SHA256 ${_zip} _soma)
file(READ ${_zip}.sha256 _linha)
if(NOT _linha STREQUAL "${_soma}  ${_nome}.zip\n")
  string(APPEND _falhas "${_nome}.zip.sha256 holds \"${_linha}\", not the zip's sum ${_soma}\n")
endif()

set(_desempacotado ${SAIDA}/desempacotado)
file(MAKE_DIRECTORY ${_desempacotado})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${_zip} WORKING_DIRECTORY ${_desempacotado}
  RESULT_VARIABLE _estado)
if(NOT _estado EQUAL 0)
  message(FATAL_ERROR "cannot unpack ${_zip}")
endif()
file(GLOB _topo RELATIVE ${_desempacotado} ${_desempacotado}/*)
if(NOT _topo STREQUAL _nome)
  message(FATAL_ERROR "${_nome}.zip holds ${_topo}, not the one folder ${_nome}")
endif()
set(_pasta ${_desempacotado}/${_nome})
set(_bin ${_pasta}/bin)

# Exactly these files.
file(GLOB _unidades RELATIVE ${FONTE} ${FONTE}/pascal/*.pas ${FONTE}/pascal/*.inc)
set(_esperados README.md LICENSE SHA256SUMS include/qvconsulta/qvconsulta_c.h
  include/qvconsulta/versao.h lib/${IMPORTACAO} ${_unidades} ${REFERENCIAS})
foreach(_arquivo IN LISTS ARQUIVOS)
  list(APPEND _esperados bin/${_arquivo})
endforeach()
file(GLOB_RECURSE _contidos LIST_DIRECTORIES false RELATIVE ${_pasta} ${_pasta}/*)
list(SORT _contidos)
list(SORT _esperados)
if(NOT _contidos STREQUAL _esperados)
  string(APPEND _falhas "${_nome}.zip holds ${_contidos},\nnot ${_esperados}\n")
endif()

# SHA256SUMS: one line for every other file, each with its sum.
file(STRINGS ${_pasta}/SHA256SUMS _linhas)
set(_somados "")
foreach(_linha IN LISTS _linhas)
  if(NOT _linha MATCHES "^([0-9a-f]+)  (.+)$")
    string(APPEND _falhas "SHA256SUMS: \"${_linha}\" is no line of sha256sum\n")
    continue()
  endif()
  set(_arquivo ${CMAKE_MATCH_2})
  set(_soma_lida ${CMAKE_MATCH_1})
  list(APPEND _somados ${_arquivo})
  if(NOT EXISTS ${_pasta}/${_arquivo})
    string(APPEND _falhas "SHA256SUMS names ${_arquivo}, which the zip does not hold\n")
    continue()
  endif()
  file(SHA256 ${_pasta}/${_arquivo} _soma)
  if(NOT _soma STREQUAL _soma_lida)
    string(APPEND _falhas "SHA256SUMS: ${_arquivo} has the sum ${_soma}, not ${_soma_lida}\n")
  endif()
endforeach()
set(_sem_somas ${_contidos})
list(REMOVE_ITEM _sem_somas SHA256SUMS)
list(SORT _somados)
if(NOT _somados STREQUAL _sem_somas)
  string(APPEND _falhas "SHA256SUMS names ${_somados},\nnot the other files ${_sem_somas}\n")
endif()

set(_caminhos "")
foreach(_arquivo IN LISTS ARQUIVOS)
  set(_caminho ${_bin}/${_arquivo})
  list(APPEND _caminhos ${_caminho})
  if(NOT EXISTS ${_caminho})
    continue()
  endif()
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
if(_falhas)
  message(FATAL_ERROR "${_falhas}")
endif()

# The version resources, as Windows reads them.
execute_process(COMMAND ${_emulador} ${RECURSOS} "${COPYRIGHT}" ${_bin}/${BIBLIOTECA} ${_caminhos}
  OUTPUT_VARIABLE _saida ERROR_VARIABLE _erro RESULT_VARIABLE _estado)
message(STATUS "${_saida}")
if(NOT _estado EQUAL 0)
  string(APPEND _falhas "the version resources of the zip's files:\n${_saida}${_erro}\n")
endif()

# From the unpacked folder, as a host team uses it.
file(READ ${ESPERADO} _esperado)
macro(comparar _programa)
  execute_process(COMMAND ${_emulador} ${_bin}/${_programa} ${PARAMETROS}
    OUTPUT_VARIABLE _saida ERROR_VARIABLE _erro RESULT_VARIABLE _estado)
  # One line: the tool ends it in binary mode, a C program in text mode.
  string(REGEX REPLACE "\r?\n$" "" _linha "${_saida}")
  if(NOT _estado EQUAL 0 OR _linha STREQUAL _saida OR NOT _linha STREQUAL _esperado)
    string(APPEND _falhas "the zip's ${_programa} exited with ${_estado} and printed:\n${_saida}\n${_erro}\n")
  endif()
endmacro()
comparar(${FERRAMENTA})
executar(${C_COMPILADOR} -std=c11 -Wall -Wextra -Werror -I${_pasta}/include
  ${FONTE}/examples/c/compor.c -L${_pasta}/lib -lqvconsulta_c -o ${_bin}/compor.exe)
comparar(compor.exe)

if(SUFIXO STREQUAL "win32")
  if(EXISTS ${FPC}/bin/ppc386)
    executar(${CMAKE_COMMAND} -E make_directory ${SAIDA}/pascal)
    executar(${FPC}/bin/ppc386 -n -Twin32 -Pi386 -O2 -Sew -vm4104 -l- -v0ew
      -Fu${FPC}/units/i386-win32 -Fu${_pasta}/pascal -FU${SAIDA}/pascal -FE${_bin}
      ${FONTE}/tests/pascal/HospedeiroPascal.pas)
    execute_process(COMMAND ${_emulador} ${_bin}/HospedeiroPascal.exe Golden ${GOLDEN}
      OUTPUT_VARIABLE _saida ERROR_VARIABLE _erro RESULT_VARIABLE _estado)
    if(NOT _estado EQUAL 0 OR "${_saida}${_erro}" MATCHES "Memory leak")
      string(APPEND _falhas "the Pascal host built with the zip's units exited with ${_estado}:\n${_saida}\n${_erro}\n")
    endif()
  else()
    message(STATUS "the Pascal host is not run: no Free Pascal for i386-win32 in ${FPC} (scripts/fpc.sh prepares it)")
  endif()
endif()

if(_falhas)
  message(FATAL_ERROR "${_falhas}")
endif()
