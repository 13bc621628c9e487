# quilvara-tool import and pack killed at random moments, the files read back by
# python3-dbfread. Included from tests/table/tests.cmake.
add_test(NAME table_kill_import_and_pack
         COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/interop/kill_checks.py ${CMAKE_SOURCE_DIR}
                 ${CMAKE_BINARY_DIR} ${CMAKE_CURRENT_BINARY_DIR}/kill_checks)
set_tests_properties(table_kill_import_and_pack PROPERTIES TIMEOUT 120)
