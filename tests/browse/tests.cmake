# The record screen's View command in the quilvara program on a pseudo-terminal (tmux),
# its expected rows read from the sample tables by Debian's dBASE reader (python3-dbfread).
find_program(TMUX_PROGRAM tmux)
if(TMUX_PROGRAM AND TARGET quilvara AND TARGET quilvara-tool)
  add_test(NAME browse_view_e2e
           COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/view_e2e.py
                   $<TARGET_FILE:quilvara> $<TARGET_FILE:quilvara-tool> ${CMAKE_SOURCE_DIR})
  set_tests_properties(browse_view_e2e PROPERTIES TIMEOUT 180)
endif()
