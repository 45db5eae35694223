# The build of the Debian packages (QVCONSULTA_DEBIAN) takes Debian's
# hardening flags from dpkg-buildflags, as a package built by dpkg-buildpackage
# would: fortified functions, stack protector, format checks, full RELRO and
# immediate binding. The optimisation and debug flags stay those of the build
# type, and the file paths those of the build.
if(NOT CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  message(FATAL_ERROR "QVCONSULTA_DEBIAN builds the Debian packages, installed under /usr: "
    "configure with -DCMAKE_INSTALL_PREFIX=/usr (the deb preset does)")
endif()

function(_qvconsulta_dpkg_buildflags _nome _var)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env
      "DEB_BUILD_MAINT_OPTIONS=hardening=+all reproducible=-fixfilepath,-fixdebugpath"
      "DEB_${_nome}_MAINT_STRIP=-g -O2"
      dpkg-buildflags --get ${_nome}
    OUTPUT_VARIABLE _valor OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE _estado)
  if(NOT _estado EQUAL 0)
    message(FATAL_ERROR "dpkg-buildflags --get ${_nome} failed (install dpkg-dev)")
  endif()
  set(${_var} "${_valor}" PARENT_SCOPE)
endfunction()

_qvconsulta_dpkg_buildflags(CPPFLAGS _cppflags)
_qvconsulta_dpkg_buildflags(CFLAGS _cflags)
_qvconsulta_dpkg_buildflags(CXXFLAGS _cxxflags)
_qvconsulta_dpkg_buildflags(LDFLAGS _ldflags)
string(APPEND CMAKE_C_FLAGS " ${_cppflags} ${_cflags}")
string(APPEND CMAKE_CXX_FLAGS " ${_cppflags} ${_cxxflags}")
foreach(_tipo EXE SHARED MODULE)
  string(APPEND CMAKE_${_tipo}_LINKER_FLAGS " ${_ldflags}")
endforeach()
message(STATUS "Debian build flags: ${_cppflags} ${_cxxflags} | ${_ldflags}")
