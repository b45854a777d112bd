# The build machine's own tools of a cross build (tools/: the icon and catalogue embedders), built
# once, as one project, with the build machine's C++ compiler.
set(VARNEK_HOST_CXX_COMPILER "" CACHE FILEPATH
    "C++ compiler for the build machine's tools of a cross build (default: c++ on PATH)")
if(VARNEK_HOST_CXX_COMPILER)
  set(host_cxx ${VARNEK_HOST_CXX_COMPILER})
else()
  find_program(VARNEK_HOST_CXX_FOUND NAMES c++ g++ clang++ NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  set(host_cxx ${VARNEK_HOST_CXX_FOUND})
endif()

include(ExternalProject)
ExternalProject_Add(varnek_host_tools
  SOURCE_DIR ${PROJECT_SOURCE_DIR}/tools
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=<INSTALL_DIR>
             -DCMAKE_TOOLCHAIN_FILE= -DCMAKE_CXX_COMPILER=${host_cxx}
             -DCMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER}
  # The inner build tracks the tools' sources, some of which are the program's own.
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS <INSTALL_DIR>/bin/varnek_icon_embed <INSTALL_DIR>/bin/varnek_catalogue_embed)
ExternalProject_Get_Property(varnek_host_tools INSTALL_DIR)
set(VARNEK_HOST_TOOL_DIR ${INSTALL_DIR}/bin)
