# The table tool's own tests, linked against its library qv_tool: its view command on
# the headless backend, its dispatch and its commands; the format reader beside it
# (the words of the engine's refusals are the reader's).
file(GLOB _tool_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_test.cpp)
add_executable(tool_tests ${_tool_tests})
target_link_libraries(tool_tests PRIVATE qv_tool qv_formats qv_testsupport GTest::gtest GTest::gtest_main)
target_compile_definitions(tool_tests PRIVATE
  QV_SOURCE_DIR="${CMAKE_SOURCE_DIR}" QV_BINARY_DIR="${CMAKE_BINARY_DIR}")
qv_unit_tests(tool_tests)

# The program's command line and output end to end.
add_test(NAME tool_output_e2e
         COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/tool_output_e2e.py ${CMAKE_SOURCE_DIR}
                 ${CMAKE_BINARY_DIR} ${CMAKE_CURRENT_BINARY_DIR}/tool_output_e2e)
set_tests_properties(tool_output_e2e PROPERTIES TIMEOUT 200)
add_test(NAME tool_import_e2e
         COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/tool_import_e2e.py ${CMAKE_SOURCE_DIR}
                 ${CMAKE_BINARY_DIR} ${CMAKE_CURRENT_BINARY_DIR}/tool_import_e2e)
set_tests_properties(tool_import_e2e PROPERTIES TIMEOUT 200)
