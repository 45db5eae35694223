# The 32-bit x86 builds (the Windows module's, and the i686 Linux one that
# measures its code natively) use SSE2: every Windows since 8 requires it, and
# the JSON reader's scans are written for it. Hosts on 32-bit Windows keep the
# stack aligned to 4 bytes only: MinGW's gcc realigns it, where a function
# needs more, with -mstackrealign (which -msse2 also turns on there; said here
# so that no other flag can drop it). Floating point stays on the x87 unit,
# as before, so that every number reads as it did.
if(CMAKE_SIZEOF_VOID_P EQUAL 4 AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(i.86|x86)$")
  add_compile_options(-msse2)
  if(WIN32)
    add_compile_options(-mstackrealign)
  endif()
endif()
