# Warning flags shared by every target of the project.
add_library(qvconsulta_warnings INTERFACE)
target_compile_options(qvconsulta_warnings INTERFACE
  $<$<COMPILE_LANG_AND_ID:CXX,GNU,Clang>:-Wall -Wextra -Wpedantic>
  $<$<COMPILE_LANG_AND_ID:C,GNU,Clang>:-Wall -Wextra -Wpedantic>)
if(QVCONSULTA_WERROR)
  target_compile_options(qvconsulta_warnings INTERFACE -Werror)
endif()
