# Extra CTest entries of the table engine: every other tests/table/*.cmake file (the
# interop checks that drive built programs and Debian's dBASE readers).
file(GLOB _table_cmake CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cmake)
list(REMOVE_ITEM _table_cmake ${CMAKE_CURRENT_LIST_FILE})
foreach(_f ${_table_cmake})
  include(${_f})
endforeach()
