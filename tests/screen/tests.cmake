# The screen kit on a real terminal: quilvara-screendemo on a pseudo-terminal, read back
# through a terminal emulator library (libvterm). Built only when libvterm is installed.
find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND)
  pkg_check_modules(SCREEN_VTERM IMPORTED_TARGET vterm)
endif()
if(SCREEN_VTERM_FOUND AND TARGET quilvara-screendemo)
  add_executable(screen_term_check ${CMAKE_CURRENT_LIST_DIR}/term/screen_term_check.cpp)
  target_link_libraries(screen_term_check PRIVATE PkgConfig::SCREEN_VTERM util)
  add_test(NAME screen_terminal_check
           COMMAND screen_term_check $<TARGET_FILE:quilvara-screendemo>)
  set_tests_properties(screen_terminal_check PROPERTIES TIMEOUT 120)
endif()
