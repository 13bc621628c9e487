# Interop checks of the table files: the sample catalogue and a table changed through
# the engine read by independent readers (python3-dbfread, python3-dbf, dbview), and
# tables written by python3-dbf and Perl XBase read by ours. Included from
# tests/table/tests.cmake.
set(_interop ${CMAKE_CURRENT_LIST_DIR}/interop)
add_executable(table_interop_driver ${_interop}/modify_driver.cpp)
target_link_libraries(table_interop_driver PRIVATE qv_table)
set_target_properties(table_interop_driver PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)

foreach(_check sample_readers modified_readers foreign_writers tool_checks tool_damage tool_exact tool_index_damage
               tool_format_damage write_refusals)
  add_test(NAME table_interop_${_check}
           COMMAND /usr/bin/python3 ${_interop}/${_check}.py ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}
                   ${CMAKE_CURRENT_BINARY_DIR}/interop_${_check})
  set_tests_properties(table_interop_${_check} PROPERTIES TIMEOUT 300)
endforeach()
