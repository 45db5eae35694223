# The Windows zip, made by `cpack` in a tree of the mingw32-release or
# mingw64-release preset (`cpack --preset mingw32-release`):
# qvconsulta-<version>-win32.zip or -win64.zip, with a .sha256 beside it, and
# inside one folder of the same name:
#
#   bin/       QvConsulta.dll, borlndmm.dll, libqvconsulta_c.dll, qvconsulta.exe
#   include/   qvconsulta/qvconsulta_c.h, the C API's header, and the
#              qvconsulta/versao.h it includes
#   lib/       libqvconsulta_c.dll.a, the C API's import library
#   pascal/    the units of Pascal hosts
#   docs/      the reference pages (QVCONSULTA_REFERENCIAS)
#   README.md, LICENSE
#   SHA256SUMS the SHA-256 of every other file, as `sha256sum -c` reads it
#
# README.md, LICENSE, docs/ and pascal/ stand where they stand in the
# repository, so that the README's links and commands hold in the folder.
# The files are the install component Zip, installed only when it is named
# (cpack, or `cmake --install --component Zip`): a full install keeps its
# own layout.
if(NOT TARGET qvconsulta)
  message(FATAL_ERROR "the Windows zip holds the tool: configure with QVCONSULTA_BUILD_TOOLS ON")
endif()
set(_zip COMPONENT Zip EXCLUDE_FROM_ALL)
install(TARGETS QvConsulta borlndmm qvconsulta RUNTIME DESTINATION bin ${_zip})
install(TARGETS qvconsulta_c RUNTIME DESTINATION bin ${_zip} ARCHIVE DESTINATION lib ${_zip})
install(FILES ${PROJECT_SOURCE_DIR}/include/qvconsulta/qvconsulta_c.h
    ${QVCONSULTA_INCLUDE_GERADO}/qvconsulta/versao.h
  DESTINATION include/qvconsulta ${_zip})
install(FILES ${QVCONSULTA_UNIDADES_PASCAL} DESTINATION pascal ${_zip})
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . ${_zip})
foreach(_pagina IN LISTS QVCONSULTA_REFERENCIAS)
  get_filename_component(_pasta ${_pagina} DIRECTORY)
  install(FILES ${PROJECT_SOURCE_DIR}/${_pagina} DESTINATION ${_pasta} ${_zip})
endforeach()
# Last, over what this installation wrote: install() records every file it
# writes in CMAKE_INSTALL_MANIFEST_FILES, under the prefix and without DESTDIR.
install(CODE [[
  set(_linhas "")
  set(_arquivos ${CMAKE_INSTALL_MANIFEST_FILES})
  list(SORT _arquivos)
  foreach(_arquivo IN LISTS _arquivos)
    file(RELATIVE_PATH _relativo "${CMAKE_INSTALL_PREFIX}" "${_arquivo}")
    if(_relativo MATCHES "^\\.\\./")
      message(FATAL_ERROR "the zip's files: ${_arquivo} is not under ${CMAKE_INSTALL_PREFIX}")
    endif()
    file(SHA256 "$ENV{DESTDIR}${_arquivo}" _soma)
    string(APPEND _linhas "${_soma}  ${_relativo}\n")
  endforeach()
  set(_somas "${CMAKE_INSTALL_PREFIX}/SHA256SUMS")
  message(STATUS "Writing: $ENV{DESTDIR}${_somas}")
  file(WRITE "$ENV{DESTDIR}${_somas}" "${_linhas}")
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${_somas}")
]] ${_zip})

if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(_sufixo win64)
else()
  set(_sufixo win32)
endif()
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${_sufixo})
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};Zip;/")
set(CPACK_PACKAGE_CHECKSUM SHA256)
