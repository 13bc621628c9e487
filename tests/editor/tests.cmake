# The memo editor in the quilvara program on a pseudo-terminal (tmux); the stored memo
# is read back with Debian's dBASE reader (python3-dbfread).
find_program(TMUX_PROGRAM tmux)
if(TMUX_PROGRAM AND TARGET quilvara AND TARGET quilvara-tool)
  add_test(NAME editor_memo_e2e
           COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/memo_e2e.py
                   $<TARGET_FILE:quilvara> $<TARGET_FILE:quilvara-tool> ${CMAKE_SOURCE_DIR})
  set_tests_properties(editor_memo_e2e PROPERTIES TIMEOUT 180)
  # A paste of more than 3,000 characters into a title's comments arrives whole.
  add_test(NAME editor_paste_e2e
           COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/paste_e2e.py
                   $<TARGET_FILE:quilvara> $<TARGET_FILE:quilvara-tool> ${CMAKE_SOURCE_DIR})
  set_tests_properties(editor_paste_e2e PROPERTIES TIMEOUT 180)
endif()
