# Installing: quilvara-tool init on its own (every file call failing in turn), then the
# installation end to end: staged install, manual pages, the Debian package.
add_executable(install_init_tests ${CMAKE_CURRENT_LIST_DIR}/init_command_test.cpp)
target_link_libraries(install_init_tests PRIVATE qv_tool qv_testsupport GTest::gtest
                      GTest::gtest_main)
qv_unit_tests(install_init_tests)

find_program(TMUX_PROGRAM tmux)
if(TMUX_PROGRAM AND TARGET quilvara AND TARGET quilvara-tool)
  add_test(NAME install_e2e_installed
           COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/install_e2e.py installed
                   ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
  set_tests_properties(install_e2e_installed PROPERTIES TIMEOUT 180)
endif()
add_test(NAME install_manpages
         COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/install_e2e.py manpages
                 ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
add_test(NAME install_package
         COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/install_e2e.py package
                 ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
set_tests_properties(install_manpages install_package PROPERTIES TIMEOUT 120)

# init and create killed before each of their file calls in turn: kill_steps.cpp, loaded
# with LD_PRELOAD, counts the calls and kills the tool; kill_steps.py checks what is left
# and that the next run finishes or clears it.
if(TARGET quilvara-tool)
  add_library(qv_kill_steps MODULE ${CMAKE_CURRENT_LIST_DIR}/kill_steps.cpp)
  target_link_libraries(qv_kill_steps PRIVATE ${CMAKE_DL_LIBS})
  add_test(NAME install_kill_init_and_create
           COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/kill_steps.py
                   $<TARGET_FILE:quilvara-tool> $<TARGET_FILE:qv_kill_steps> ${CMAKE_SOURCE_DIR}
                   ${CMAKE_CURRENT_BINARY_DIR}/kill_steps)
  set_tests_properties(install_kill_init_and_create PROPERTIES TIMEOUT 200)
endif()

# Links planted at every work name of pack, init and create, and linked table files, on
# the real tool.
if(TARGET quilvara-tool)
  add_test(NAME install_tool_links_e2e
           COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/tool_links_e2e.py
                   $<TARGET_FILE:quilvara-tool> ${CMAKE_SOURCE_DIR}
                   ${CMAKE_CURRENT_BINARY_DIR}/tool_links_e2e)
  set_tests_properties(install_tool_links_e2e PROPERTIES TIMEOUT 120)
endif()
