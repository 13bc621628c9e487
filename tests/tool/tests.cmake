# The table tool's own tests: its view command on the headless backend, built with the
# tool's source files (the tool is a program, not a library).
set(_tool ${CMAKE_SOURCE_DIR}/tools/tool)
file(GLOB _tool_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_test.cpp)
add_executable(tool_tests ${_tool_tests} ${_tool}/view_command.cpp)
target_link_libraries(tool_tests PRIVATE qv_browse qv_editor qv_index qv_testsupport GTest::gtest
                                         GTest::gtest_main)
gtest_discover_tests(tool_tests DISCOVERY_TIMEOUT 60 WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
