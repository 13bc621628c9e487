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
  gtest_discover_tests(${dir}_tests DISCOVERY_TIMEOUT 60
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES ENVIRONMENT "QV_SOURCE_DIR=${CMAKE_SOURCE_DIR};QV_BINARY_DIR=${CMAKE_BINARY_DIR}")
endfunction()
