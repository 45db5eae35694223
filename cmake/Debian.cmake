# The Debian packages, made by `cpack -G DEB` in a tree configured with
# QVCONSULTA_DEBIAN (the deb preset): qvconsulta, the component Runtime (the
# module, the stand-in borlndmm, the C API library and the tool), and
# qvconsulta-dev, the component Development, with the README and the
# reference pages (QVCONSULTA_REFERENCIAS) as its documentation. Each also
# holds Debian's files:
# /usr/share/doc/<package>/copyright (machine-readable, from LICENSE) and
# changelog.Debian.gz, and /usr/share/lintian/overrides/<package>, which says
# why each lintian warning it silences stands. debian/changelog gives the
# package's revision and maintainer: a new version needs a new entry there.
set(_deb_componentes Runtime Development)
set(_deb_pacotes qvconsulta qvconsulta-dev)
set(_deb_fonte ${CMAKE_CURRENT_LIST_DIR}/debian)
set(_deb_saida ${PROJECT_BINARY_DIR}/debian)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${_deb_fonte}/changelog ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md)

function(_qvconsulta_changelog _campo _var)
  execute_process(COMMAND dpkg-parsechangelog -l ${_deb_fonte}/changelog -S ${_campo}
    OUTPUT_VARIABLE _valor OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE _estado)
  if(NOT _estado EQUAL 0 OR _valor STREQUAL "")
    message(FATAL_ERROR "dpkg-parsechangelog cannot read ${_campo} from ${_deb_fonte}/changelog")
  endif()
  set(${_var} "${_valor}" PARENT_SCOPE)
endfunction()
_qvconsulta_changelog(Version _deb_versao)
_qvconsulta_changelog(Maintainer _deb_mantenedor)
string(REGEX MATCH "^(.+)-([^-]+)$" _ "${_deb_versao}")
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "the newest entry of ${_deb_fonte}/changelog is ${_deb_versao}: "
    "version ${PROJECT_VERSION} needs an entry ${PROJECT_VERSION}-1 of its own")
endif()
set(_deb_revisao ${CMAKE_MATCH_2})

# gzip -9n, as Debian compresses documentation: no name or time stamp in it,
# so the same text gives the same bytes.
function(_qvconsulta_gzip _entrada _saida)
  execute_process(COMMAND gzip -9nc ${_entrada} OUTPUT_FILE ${_saida} RESULT_VARIABLE _estado)
  if(NOT _estado EQUAL 0)
    message(FATAL_ERROR "gzip -9n ${_entrada} failed")
  endif()
endfunction()
file(MAKE_DIRECTORY ${_deb_saida})
_qvconsulta_gzip(${_deb_fonte}/changelog ${_deb_saida}/changelog.Debian.gz)
_qvconsulta_gzip(${PROJECT_SOURCE_DIR}/CHANGELOG.md ${_deb_saida}/changelog.gz)

# The copyright file takes its copyright line and licence text from LICENSE:
# the lines after the copyright line, one blank in front of each, " ." for
# an empty one.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE _linhas)
set(_deb_copyright "")
set(_deb_licenca "")
foreach(_linha IN LISTS _linhas)
  if(_deb_copyright STREQUAL "")
    if(_linha MATCHES "^Copyright \\(c\\) (.+)$")
      set(_deb_copyright "${CMAKE_MATCH_1}")
    endif()
  elseif(_linha STREQUAL "")
    if(NOT _deb_licenca STREQUAL "")
      string(APPEND _deb_licenca " .\n")
    endif()
  else()
    string(APPEND _deb_licenca " ${_linha}\n")
  endif()
endforeach()
if(_deb_copyright STREQUAL "" OR _deb_licenca STREQUAL "")
  message(FATAL_ERROR "LICENSE has no \"Copyright (c) ...\" line followed by the licence text")
endif()
string(REGEX REPLACE "\n$" "" _deb_licenca "${_deb_licenca}")
configure_file(${_deb_fonte}/copyright.in ${_deb_saida}/copyright @ONLY)
foreach(_componente _pacote IN ZIP_LISTS _deb_componentes _deb_pacotes)
  string(TOUPPER ${_componente} _c)
  set(CPACK_DEBIAN_${_c}_PACKAGE_NAME ${_pacote})
  install(FILES ${_deb_saida}/copyright ${_deb_saida}/changelog.Debian.gz
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${_pacote}
    COMPONENT ${_componente})
  configure_file(${_deb_fonte}/${_pacote}.lintian-overrides.in
    ${_deb_saida}/${_pacote}.lintian-overrides @ONLY)
  install(FILES ${_deb_saida}/${_pacote}.lintian-overrides
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
    RENAME ${_pacote}
    COMPONENT ${_componente})
endforeach()
install(FILES ${_deb_saida}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/qvconsulta
  COMPONENT Runtime)
# The README and the reference pages, compressed as Debian's documentation
# is, in the folders they have in the source.
foreach(_documento README.md ${QVCONSULTA_REFERENCIAS})
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/${_documento})
  get_filename_component(_pasta_documento ${_documento} DIRECTORY)
  file(MAKE_DIRECTORY ${_deb_saida}/${_pasta_documento})
  _qvconsulta_gzip(${PROJECT_SOURCE_DIR}/${_documento} ${_deb_saida}/${_documento}.gz)
  install(FILES ${_deb_saida}/${_documento}.gz
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/qvconsulta-dev/${_pasta_documento}
    COMPONENT Development)
endforeach()

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${_deb_mantenedor}")
set(CPACK_DEBIAN_PACKAGE_RELEASE ${_deb_revisao})
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
# Shipped without debug information, as Debian ships its binaries.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${_deb_componentes})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION
  "SQL of the executive general sales query of a dealership management system
Composes the SQL text of the executive general sales report of a
vehicle-dealership management system from a JSON parameter text. The
library never connects to a database; the host runs the query.

This package holds the run-time: the module QvConsulta with its export
DLLConsultaExecutivaGeral, the stand-in shared memory manager borlndmm, the C
API library qvconsulta_c and the command-line tool qvconsulta.")
# The run-time dependencies (libc6, libstdc++6, libgcc-s1) are read from the
# binaries by dpkg-shlibdeps; the package's own libraries resolve inside it.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
# A shlibs file, so that packages linking libqvconsulta_c.so.1 depend on this
# version or a later one; dpkg runs ldconfig through the trigger. It names the
# C API library alone, from its target: CPack's own shlibs would look at every
# library of the package and warn about the module and borlndmm, which have
# no version in their names (see qvconsulta.lintian-overrides.in).
file(GENERATE OUTPUT ${_deb_saida}/shlibs CONTENT
  "$<TARGET_FILE_PREFIX:qvconsulta_c>$<TARGET_FILE_BASE_NAME:qvconsulta_c> \
$<TARGET_PROPERTY:qvconsulta_c,SOVERSION> ${CPACK_DEBIAN_RUNTIME_PACKAGE_NAME} (>= ${_deb_versao})\n")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${_deb_fonte}/triggers ${_deb_saida}/shlibs)

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
  "QvConsulta's headers, static C++ core, CMake package and pkg-config files
What a host project builds against: the headers of the C++ API and of the C
API, the static C++ core libqvconsulta_core.a, the link name of the C API
library, the header of the stand-in borlndmm, the CMake package
(find_package(QvConsulta)) and the pkg-config files qvconsulta and
qvconsulta_c.")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "qvconsulta (= ${_deb_versao})")
