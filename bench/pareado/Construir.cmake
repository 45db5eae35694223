# Builds the paired driver: the library of git revision REV (extracted with
# git archive) and that of the source tree RAIZ, each by its own CMake files
# with its names renamed (Renomes.cmake), and the driver over both.
#   cmake -DRAIZ=<source tree> -DREV=<revision> -DSAIDA=<build folder>
#         [-DOTIMIZACAO="-O2 -DNDEBUG"] [-DJOBS=8] [-DOPCOES_NOVO=<-D options>]
#         [-DCADEIA=<toolchain file>] -P Construir.cmake
# OPCOES_NOVO, a list, configures the build of RAIZ besides (e.g.
# -DQVCONSULTA_JSON_VARREDURA=OFF). The compilers are those of CC and CXX
# when set; CADEIA, a toolchain file, builds all three with it (e.g.
# cmake/toolchain-i686-linux.cmake, for the 32-bit code). Ends with the line QVCONSULTA_PAREADO_PROGRAMA=<the driver's
# path>, under SAIDA; the driver with the two builds linked the other way
# round is beside it, its name ending in _invertido. Nothing lands in the
# source tree.
foreach(_v RAIZ REV SAIDA)
  if(NOT DEFINED ${_v})
    message(FATAL_ERROR "${_v} is not set")
  endif()
endforeach()
if(NOT DEFINED OTIMIZACAO)
  set(OTIMIZACAO "-O2 -DNDEBUG")
endif()
if(NOT DEFINED JOBS)
  set(JOBS 8)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/Renomes.cmake)

find_program(_git git REQUIRED)
execute_process(COMMAND ${_git} -C ${RAIZ} rev-parse --verify --quiet "${REV}^{commit}"
  OUTPUT_VARIABLE _commit OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE _estado)
if(NOT _estado EQUAL 0)
  message(FATAL_ERROR "${REV} is no commit of the repository of ${RAIZ}")
endif()
string(SUBSTRING ${_commit} 0 12 _curto)

# Runs a step quietly; its output is shown when it fails.
function(executar)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE _estado OUTPUT_VARIABLE _saida
    ERROR_VARIABLE _saida)
  if(NOT _estado EQUAL 0)
    list(JOIN ARGN " " _comando)
    message(FATAL_ERROR "${_saida}\nfailed (${_estado}): ${_comando}")
  endif()
endfunction()

# The old tree, extracted once per commit.
set(_fonte_antiga ${SAIDA}/fonte-${_curto})
if(NOT EXISTS ${_fonte_antiga}/CMakeLists.txt)
  file(REMOVE_RECURSE ${_fonte_antiga})
  file(MAKE_DIRECTORY ${_fonte_antiga})
  executar(${_git} -C ${RAIZ} archive --format=tar -o ${_fonte_antiga}.tar ${_commit})
  file(ARCHIVE_EXTRACT INPUT ${_fonte_antiga}.tar DESTINATION ${_fonte_antiga})
  file(REMOVE ${_fonte_antiga}.tar)
endif()

# The builds share the optimisation, the compilers and the generator; the
# build of the source tree is kept and built again incrementally.
string(MAKE_C_IDENTIFIER "${OTIMIZACAO}" _sufixo)
set(_sufixo_novo ${_sufixo})
if(OPCOES_NOVO)
  string(MD5 _opcoes "${OPCOES_NOVO}")
  string(SUBSTRING ${_opcoes} 0 8 _opcoes)
  string(APPEND _sufixo_novo "-${_opcoes}")
endif()
set(_comum -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release
  "-DCMAKE_CXX_FLAGS_RELEASE=${OTIMIZACAO}" "-DCMAKE_C_FLAGS_RELEASE=${OTIMIZACAO}")
foreach(_v CC CXX)
  if(DEFINED ENV{${_v}})
    list(APPEND _comum "-DCMAKE_${_v}_COMPILER=$ENV{${_v}}")
  endif()
endforeach()
if(CADEIA)
  list(APPEND _comum "-DCMAKE_TOOLCHAIN_FILE=${CADEIA}")
endif()
function(construir_variante variante fonte construcao)
  qvconsulta_pareado_renomes(${variante} _renomes)
  list(TRANSFORM _renomes PREPEND -D)
  list(JOIN _renomes " " _renomes)
  # With the optimisation, so that a toolchain's own flags stay.
  executar(${CMAKE_COMMAND} -S ${fonte} -B ${construcao} ${_comum}
    "-DCMAKE_CXX_FLAGS_RELEASE=${OTIMIZACAO} ${_renomes}" -DQVCONSULTA_BUILD_TESTS=OFF -DQVCONSULTA_BUILD_TOOLS=OFF
    -DQVCONSULTA_BUILD_BENCHMARKS=OFF ${ARGN})
  executar(${CMAKE_COMMAND} --build ${construcao} --target qvconsulta_core qvconsulta_borda
    -j ${JOBS})
endfunction()
set(_antiga ${SAIDA}/antigo-${_curto}-${_sufixo})
set(_nova ${SAIDA}/novo-${_sufixo_novo})
construir_variante(antigo ${_fonte_antiga} ${_antiga})
construir_variante(novo ${RAIZ} ${_nova} ${OPCOES_NOVO})

set(_programa ${SAIDA}/programa-${_curto}-${_sufixo_novo})
executar(${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR} -B ${_programa} ${_comum}
  -DQVCONSULTA_PAREADO_ANTIGO_FONTE=${_fonte_antiga}
  -DQVCONSULTA_PAREADO_ANTIGO_CONSTRUCAO=${_antiga}
  -DQVCONSULTA_PAREADO_NOVO_FONTE=${RAIZ}
  -DQVCONSULTA_PAREADO_NOVO_CONSTRUCAO=${_nova})
executar(${CMAKE_COMMAND} --build ${_programa} -j ${JOBS})
message("QVCONSULTA_PAREADO_PROGRAMA=${_programa}/qvconsulta_pareado")
