# Every C and C++ file of the repository is as clang-format writes it (the
# repository's .clang-format), but for the generated ones, whose first lines
# say so.
#   cmake -DCLANG_FORMAT=<clang-format> -DFONTE=<source folder> -P Formato.cmake
file(GLOB_RECURSE _arquivos RELATIVE ${FONTE}
  ${FONTE}/include/*.h ${FONTE}/src/*.cpp ${FONTE}/src/*.h ${FONTE}/tools/*.cpp ${FONTE}/tools/*.h
  ${FONTE}/capi/*.cpp ${FONTE}/borlndmm/*.c ${FONTE}/borlndmm/*.h ${FONTE}/tests/*.cpp
  ${FONTE}/tests/*.c ${FONTE}/tests/*.h ${FONTE}/bench/*.cpp ${FONTE}/bench/*.h
  ${FONTE}/fuzz/*.cpp ${FONTE}/fuzz/*.h ${FONTE}/examples/*.c ${FONTE}/examples/*.cpp)
set(_fora)
set(_vistos 0)
foreach(_a IN LISTS _arquivos)
  file(STRINGS ${FONTE}/${_a} _inicio LIMIT_COUNT 6)
  if(_inicio MATCHES "[Gg]enerated")
    continue()
  endif()
  math(EXPR _vistos "${_vistos} + 1")
  execute_process(COMMAND ${CLANG_FORMAT} --dry-run --Werror ${_a}
    WORKING_DIRECTORY ${FONTE} RESULT_VARIABLE _estado OUTPUT_QUIET ERROR_QUIET)
  if(NOT _estado EQUAL 0)
    list(APPEND _fora ${_a})
  endif()
endforeach()
if(_vistos EQUAL 0)
  message(FATAL_ERROR "no C or C++ file found under ${FONTE}")
endif()
if(_fora)
  list(JOIN _fora "\n  " _lista)
  message(FATAL_ERROR "not as clang-format writes them (clang-format -i fixes them):\n  ${_lista}")
endif()
message(STATUS "${_vistos} files as clang-format writes them")
