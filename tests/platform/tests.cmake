# The renderer checked against a terminal emulator library: built only when libvterm
# is installed (tools/install-deps.sh installs it).
find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND)
  pkg_check_modules(VTERM IMPORTED_TARGET vterm)
endif()
if(VTERM_FOUND)
  file(GLOB _vterm_src CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/vterm/*.cpp)
  add_executable(platform_vterm_tests ${_vterm_src})
  target_link_libraries(platform_vterm_tests PRIVATE qv_platform qv_testsupport PkgConfig::VTERM
                        GTest::gtest GTest::gtest_main)
  qv_unit_tests(platform_vterm_tests)
else()
  message(STATUS "libvterm not found: the renderer's emulator check is not built")
endif()

# The terminal backend end to end, in tmux.
add_executable(platform_term_demo ${CMAKE_CURRENT_LIST_DIR}/pty/term_demo.cpp)
target_link_libraries(platform_term_demo PRIVATE qv_platform)
find_program(TMUX_PROGRAM tmux)
if(TMUX_PROGRAM)
  add_test(NAME platform_terminal_e2e
           COMMAND ${CMAKE_CURRENT_LIST_DIR}/pty/term_e2e.sh $<TARGET_FILE:platform_term_demo>)
  set_tests_properties(platform_terminal_e2e PROPERTIES TIMEOUT 120)
endif()
