find_package(GTest REQUIRED)
include(GoogleTest)

# varnek_unit_test(name SOURCES a.cpp ... LIBS lib ...): one GoogleTest executable, registered with ctest.
function(varnek_unit_test name)
  cmake_parse_arguments(arg "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_LIBS} GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
endfunction()

# The Python tests use Debian's libraries (python3-pil, python3-pefile), which only Debian's own
# interpreter sees: it goes before any other python3 on PATH.
if(NOT Python3_EXECUTABLE AND EXISTS /usr/bin/python3)
  set(Python3_EXECUTABLE /usr/bin/python3 CACHE FILEPATH "Interpreter of the Python tests")
endif()

# The environment of every Python test: the shared helpers as a package, no bytecode in the tree.
set(VARNEK_PYTHON_TEST_ENV "PYTHONPATH=${PROJECT_SOURCE_DIR}/tools;PYTHONDONTWRITEBYTECODE=1")
