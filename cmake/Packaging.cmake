# What `cmake --install` and `cpack -G DEB` deliver, beyond the install()
# rules beside each target: the CMake package (find_package(QvConsulta CONFIG)
# with the targets QvConsulta::core, QvConsulta::QvConsulta,
# QvConsulta::borlndmm, QvConsulta::qvconsulta_c and QvConsulta::qvconsulta),
# the pkg-config files and the Debian packages.
#
# Two components: Runtime (the module, the stand-in borlndmm, the C API
# library and the tool) and Development (headers, the static core, the link
# name of the C API library, the CMake package and the pkg-config files).
include(CMakePackageConfigHelpers)

# The names the installed package gives, also for projects that add this one
# with add_subdirectory.
add_library(QvConsulta::core ALIAS qvconsulta_core)
add_library(QvConsulta::QvConsulta ALIAS QvConsulta)
add_library(QvConsulta::borlndmm ALIAS borlndmm)
add_library(QvConsulta::qvconsulta_c ALIAS qvconsulta_c)
if(TARGET qvconsulta)
  add_executable(QvConsulta::qvconsulta ALIAS qvconsulta)
endif()

set(_qvconsulta_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/QvConsulta)
install(EXPORT QvConsultaTargets
  NAMESPACE QvConsulta::
  DESTINATION ${_qvconsulta_cmake_dir}
  COMPONENT Development)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/QvConsultaConfig.cmake.in
  ${PROJECT_BINARY_DIR}/QvConsultaConfig.cmake
  INSTALL_DESTINATION ${_qvconsulta_cmake_dir})
# The same major version keeps the export and the string contract; the
# pointer size must match too (the basic version file checks it).
write_basic_package_version_file(${PROJECT_BINARY_DIR}/QvConsultaConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES
    ${PROJECT_BINARY_DIR}/QvConsultaConfig.cmake
    ${PROJECT_BINARY_DIR}/QvConsultaConfigVersion.cmake
  DESTINATION ${_qvconsulta_cmake_dir}
  COMPONENT Development)

# pkg-config files: qvconsulta (the C++ API) and qvconsulta_c (the C API).
# For a tree installed under /usr, as in the Debian packages, they name the
# system's folders, which pkg-config then leaves out of the flags; anywhere
# else they find the prefix from their own place, so the installed tree may
# be moved (or installed with another --prefix than the configured one).
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(_qvconsulta_pc_prefix /usr)
else()
  file(RELATIVE_PATH _qvconsulta_pc_prefix
    /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
  string(REGEX REPLACE "/$" "" _qvconsulta_pc_prefix "\${pcfiledir}/${_qvconsulta_pc_prefix}")
endif()
foreach(_pc qvconsulta qvconsulta_c)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/${_pc}.pc.in ${PROJECT_BINARY_DIR}/${_pc}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/${_pc}.pc
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
    COMPONENT Development)
endforeach()

# The licence goes with the installed files; the Debian packages carry it in
# their copyright file instead.
if(NOT QVCONSULTA_DEBIAN)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR}
    COMPONENT Runtime)
endif()

# Packages: cmake/Debian.cmake makes the two components the Debian packages
# in a tree configured for them; cmake/Windows.cmake makes the Windows zip.
set(CPACK_PACKAGE_NAME qvconsulta)
set(CPACK_PACKAGE_VENDOR "QvConsulta")
if(QVCONSULTA_DEBIAN)
  include(${CMAKE_CURRENT_LIST_DIR}/Debian.cmake)
elseif(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/Windows.cmake)
endif()
include(CPack)
