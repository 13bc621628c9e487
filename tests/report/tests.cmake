# The Report command end to end in the real program on a pseudo-terminal (tmux).
find_program(TMUX_PROGRAM tmux)
if(TMUX_PROGRAM AND TARGET quilvara AND TARGET quilvara-tool)
  add_test(NAME report_e2e_to_file
           COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/report_e2e.py
                   $<TARGET_FILE:quilvara> $<TARGET_FILE:quilvara-tool> ${CMAKE_SOURCE_DIR})
  set_tests_properties(report_e2e_to_file PROPERTIES TIMEOUT 120)
endif()
