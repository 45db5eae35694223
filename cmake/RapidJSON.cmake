# RapidJSON is header-only (Debian's rapidjson-dev). The MinGW compilers must not
# search /usr/include as a whole, so the folder is exposed through a link of its own.
find_path(QVCONSULTA_RAPIDJSON_DIR rapidjson/reader.h
  PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(_rj_root "${CMAKE_BINARY_DIR}/rapidjson-include")
if(NOT EXISTS "${_rj_root}/rapidjson")
  file(MAKE_DIRECTORY "${_rj_root}")
  file(CREATE_LINK "${QVCONSULTA_RAPIDJSON_DIR}/rapidjson" "${_rj_root}/rapidjson" SYMBOLIC)
endif()
add_library(qvconsulta_rapidjson INTERFACE)
target_include_directories(qvconsulta_rapidjson SYSTEM INTERFACE "${_rj_root}")
