# Cells, colours and beeps of the quilvara program on a pseudo-terminal (tmux), compared
# with the catalogue's screen layout in both palettes; the data files dialogs.
find_program(TMUX_PROGRAM tmux)
if(TMUX_PROGRAM AND TARGET quilvara AND TARGET quilvara-tool)
  foreach(scenario colour mono beeps dialogs)
    add_test(NAME qa_e2e_${scenario}
             COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/qa_e2e.py ${scenario}
                     $<TARGET_FILE:quilvara> $<TARGET_FILE:quilvara-tool> ${CMAKE_SOURCE_DIR})
    set_tests_properties(qa_e2e_${scenario} PROPERTIES TIMEOUT 180)
  endforeach()
endif()
