# Windows-only pieces of the build, included once by the root CMakeLists.txt before the modules:
#   - platform/win32: what makes `varnek` a Windows program (windowed subsystem, 1 MiB main-thread
#     stack reserve, resources, the installer marker), as the target varnek_win32_executable;
#   - the build machine's header-only JSON library, seen through a package file of its own;
#   - the Brotli decoder for the cross build, from VARNEK_BROTLI_SOURCE_DIR when given;
#   - with VARNEK_WINE_TEST_PROGRAMS, the Windows programs of the Wine end-to-end tests.
include_guard(GLOBAL)

option(VARNEK_WINE_TEST_PROGRAMS "Build the Windows programs of the Wine end-to-end tests" OFF)

add_subdirectory(${PROJECT_SOURCE_DIR}/platform/win32)

# --- Header-only libraries of the build machine. -------------------------------------------------
# Their package files name /usr/include, which must not shadow the cross compiler's own headers:
# each is found through a package file of its own that names only its folder.
set(host_headers ${CMAKE_BINARY_DIR}/win32-host-headers)
if(NOT TARGET nlohmann_json::nlohmann_json AND EXISTS /usr/include/nlohmann/json.hpp)
  file(MAKE_DIRECTORY ${host_headers}/include)
  file(CREATE_LINK /usr/include/nlohmann ${host_headers}/include/nlohmann SYMBOLIC)
  file(WRITE ${host_headers}/nlohmann_jsonConfig.cmake
    "if(NOT TARGET nlohmann_json::nlohmann_json)\n"
    "  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)\n"
    "  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES\n"
    "    INTERFACE_INCLUDE_DIRECTORIES \"${host_headers}/include\")\n"
    "endif()\n")
  set(json_version "")
  foreach(part MAJOR MINOR PATCH)
    file(STRINGS /usr/include/nlohmann/detail/abi_macros.hpp line
         REGEX "#define NLOHMANN_JSON_VERSION_${part} ")
    string(REGEX MATCH "VERSION_${part} ([0-9]+)" number "${line}")
    set(number ${CMAKE_MATCH_1})
    list(APPEND json_version ${number})
  endforeach()
  list(JOIN json_version "." json_version)
  file(WRITE ${host_headers}/nlohmann_jsonConfigVersion.cmake
    "set(PACKAGE_VERSION ${json_version})\n"
    "set(PACKAGE_VERSION_COMPATIBLE TRUE)\n"
    "if(PACKAGE_FIND_VERSION VERSION_GREATER PACKAGE_VERSION OR PACKAGE_FIND_VERSION_MAJOR GREATER 3)\n"
    "  set(PACKAGE_VERSION_COMPATIBLE FALSE)\n"
    "endif()\n")
  set(nlohmann_json_DIR ${host_headers} CACHE PATH "" FORCE)
endif()

# --- Brotli decoder. ----------------------------------------------------------------------------
# Debian has no mingw build of libbrotlidec; scripts/test-windows.sh unpacks Debian's source
# package and names it here, and src/context links the decoder built from it. Without it,
# src/context falls back to its decoder that refuses every stream.
set(VARNEK_BROTLI_SOURCE_DIR "" CACHE PATH "Unpacked Brotli source tree for the Windows build")
if(VARNEK_BROTLI_SOURCE_DIR)
  file(GLOB brotli_sources ${VARNEK_BROTLI_SOURCE_DIR}/c/common/*.c
                           ${VARNEK_BROTLI_SOURCE_DIR}/c/dec/*.c)
  if(NOT brotli_sources)
    message(FATAL_ERROR "no Brotli decoder sources under ${VARNEK_BROTLI_SOURCE_DIR}/c")
  endif()
  add_library(varnek_brotlidec STATIC ${brotli_sources})
  target_include_directories(varnek_brotlidec SYSTEM PUBLIC ${VARNEK_BROTLI_SOURCE_DIR}/c/include)
  target_compile_options(varnek_brotlidec PRIVATE -w) # not the project's code
  set(VARNEK_BROTLI_INCLUDE_DIR ${VARNEK_BROTLI_SOURCE_DIR}/c/include CACHE PATH "" FORCE)
  set(VARNEK_BROTLIDEC_LIBRARY varnek_brotlidec CACHE STRING "" FORCE)
endif()

# --- Programs of the Wine end-to-end tests. -----------------------------------------------------
if(VARNEK_WINE_TEST_PROGRAMS)
  add_subdirectory(${PROJECT_SOURCE_DIR}/tests/e2e/wine/programs)
endif()
