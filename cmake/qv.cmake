# qv_library(name deps...): one static library per subsystem folder, built from every
# .cpp in it (except main.cpp files, which belong to executables).
function(qv_library name)
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${name}/*.cpp)
  list(FILTER _src EXCLUDE REGEX ".*/main\\.cpp$")
  if(NOT _src)
    set(_src ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(qv_${name} STATIC ${_src})
  target_include_directories(qv_${name} PUBLIC ${CMAKE_SOURCE_DIR})
  foreach(dep ${ARGN})
    target_link_libraries(qv_${name} PUBLIC qv_${dep})
  endforeach()
endfunction()

# qv_test_dir(subsystem libs...): one GoogleTest binary per test folder, built from
# every *_test.cpp in it plus any helper .cpp files there.
function(qv_test_dir dir)
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
  if(NOT _src)
    return()
  endif()
  add_executable(${dir}_tests ${_src})
  target_link_libraries(${dir}_tests PRIVATE ${ARGN} qv_testsupport GTest::gtest GTest::gtest_main)
  target_compile_definitions(${dir}_tests PRIVATE
    QV_SOURCE_DIR="${CMAKE_SOURCE_DIR}" QV_BINARY_DIR="${CMAKE_BINARY_DIR}")
  qv_unit_tests(${dir}_tests WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endfunction()

# qv_unit_tests(target [WORKING_DIRECTORY dir]): registers a GoogleTest binary's tests
# with CTest under the label "unit" and adds the binary to the target unit_tests, so a
# build of only the unit tests (the sanitizer build of tools/test.sh) is
# `cmake --build B --target unit_tests && ctest --test-dir B -L unit`.
function(qv_unit_tests target)
  cmake_parse_arguments(_u "" "WORKING_DIRECTORY" "" ${ARGN})
  if(NOT _u_WORKING_DIRECTORY)
    set(_u_WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60
    WORKING_DIRECTORY ${_u_WORKING_DIRECTORY}
    PROPERTIES LABELS unit
               ENVIRONMENT "QV_SOURCE_DIR=${CMAKE_SOURCE_DIR};QV_BINARY_DIR=${CMAKE_BINARY_DIR}")
  if(NOT TARGET unit_tests)
    add_custom_target(unit_tests)
  endif()
  add_dependencies(unit_tests ${target})
endfunction()
