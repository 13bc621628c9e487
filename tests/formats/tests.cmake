# Interop checks of the formats reader through quilvara-tool: tables made at test time by
# the writers Debian ships, read by our dump and info and by python3-dbfread.
set(_formats_interop ${CMAKE_CURRENT_LIST_DIR}/interop)
foreach(_check writers_vs_dbfread dump_damage)
  add_test(NAME formats_interop_${_check}
           COMMAND /usr/bin/python3 ${_formats_interop}/${_check}.py ${CMAKE_SOURCE_DIR}
                   ${CMAKE_BINARY_DIR} ${CMAKE_CURRENT_BINARY_DIR}/formats_${_check})
  set_tests_properties(formats_interop_${_check} PROPERTIES TIMEOUT 300)
endforeach()
