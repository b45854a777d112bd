# The test build runs with AddressSanitizer and UndefinedBehaviorSanitizer.
# The vptr check is left out: the executable exports its symbols (for backtraces), so its copies
# of standard-library templates stand in for those that WebKitGTK's libraries call, and the check
# then misreads those libraries' objects (built without RTTI) as corrupt.
if(VARNEK_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize=vptr -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# The fuzz configuration: every library instrumented for libFuzzer (clang only), with the same
# sanitizers; the fuzz targets themselves are in tests/fuzz.
option(VARNEK_FUZZ "Build the libFuzzer targets of tests/fuzz (clang)" OFF)
if(VARNEK_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VARNEK_FUZZ needs clang (-DCMAKE_CXX_COMPILER=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
