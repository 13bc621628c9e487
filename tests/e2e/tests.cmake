# The quilvara program end to end on a pseudo-terminal (tmux), its tables read back by
# an independent dBASE reader (python3-dbfread) and checked with quilvara-tool.
find_program(TMUX_PROGRAM tmux)
if(TMUX_PROGRAM AND TARGET quilvara AND TARGET quilvara-tool)
  foreach(scenario session missing-table fatal-error small-terminal)
    add_test(NAME app_e2e_${scenario}
             COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/catalogue_e2e.py ${scenario}
                     $<TARGET_FILE:quilvara> $<TARGET_FILE:quilvara-tool> ${CMAKE_SOURCE_DIR})
    set_tests_properties(app_e2e_${scenario} PROPERTIES TIMEOUT 180)
  endforeach()
endif()

# One writer at a time: a second program and the tool on a catalogue in use.
if(TMUX_PROGRAM AND TARGET quilvara AND TARGET quilvara-tool)
  foreach(scenario two-programs killed-holder)
    add_test(NAME app_e2e_locks_${scenario}
             COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/locks_e2e.py ${scenario}
                     $<TARGET_FILE:quilvara> $<TARGET_FILE:quilvara-tool> ${CMAKE_SOURCE_DIR})
    set_tests_properties(app_e2e_locks_${scenario} PROPERTIES TIMEOUT 180)
  endforeach()
endif()

# The command line's --help and --version end at once with status 0.
if(TARGET quilvara)
  add_test(NAME app_version COMMAND $<TARGET_FILE:quilvara> --version)
  set_tests_properties(app_version PROPERTIES PASS_REGULAR_EXPRESSION "^quilvara version 1.20")
  add_test(NAME app_help COMMAND $<TARGET_FILE:quilvara> --help)
  set_tests_properties(app_help PROPERTIES PASS_REGULAR_EXPRESSION "Usage: quilvara")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/qa.cmake OPTIONAL)

# quilvara-tool view, the read-only browse of any table, on a pseudo-terminal (tmux).
if(TMUX_PROGRAM AND TARGET quilvara-tool)
  add_test(NAME tool_view_e2e
           COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/tool_view_e2e.py
                   $<TARGET_FILE:quilvara-tool> ${CMAKE_SOURCE_DIR})
  set_tests_properties(tool_view_e2e PROPERTIES TIMEOUT 180)
endif()

# Start-up stops with a message and refused terminals, the program on a pseudo-terminal
# played by the test (tests/support/pseudo_terminal.h).
if(TARGET quilvara AND TARGET quilvara-tool)
  add_executable(app_startup_pty_tests ${CMAKE_CURRENT_LIST_DIR}/startup_pty_test.cpp)
  target_link_libraries(app_startup_pty_tests PRIVATE qv_platform qv_testsupport GTest::gtest_main)
  target_compile_definitions(app_startup_pty_tests PRIVATE QV_PROGRAM="$<TARGET_FILE:quilvara>"
                                                           QV_BUILD="${CMAKE_BINARY_DIR}")
  add_dependencies(app_startup_pty_tests quilvara quilvara-tool)
  gtest_discover_tests(app_startup_pty_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
endif()
