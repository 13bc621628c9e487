# Installing: the programs in bin/, the shared files (report forms, the editor's help
# file, the sample catalogue) in share/quilvara/, the manual pages in share/man/man1/
# (man/CMakeLists.txt), and a Debian package built from the same rules (cpack -G DEB
# in the build folder). The shared files themselves are named in shared_files.cmake.
install(TARGETS quilvara quilvara-tool quilvara-rptc RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The documentation folder (share/doc/quilvara): the README, the copyright file and the
# changelog, compressed as Debian's packages have it (gzip -9n: no name, no time).
set(_qv_changelog ${CMAKE_BINARY_DIR}/package/changelog.gz)
add_custom_command(
  OUTPUT ${_qv_changelog}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/package
  COMMAND gzip -9n -c ${CMAKE_SOURCE_DIR}/cmake/package/changelog > ${_qv_changelog}
  DEPENDS ${CMAKE_SOURCE_DIR}/cmake/package/changelog
  COMMENT "Changelog for the documentation folder")
add_custom_target(qv_changelog ALL DEPENDS ${_qv_changelog})
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/cmake/package/copyright
              ${_qv_changelog}
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
list(TRANSFORM QV_SHARED_FILES PREPEND ${CMAKE_SOURCE_DIR}/data/dist/ OUTPUT_VARIABLE _qv_shared)
install(FILES ${_qv_shared} DESTINATION ${CMAKE_INSTALL_DATADIR}/quilvara)
# The build folder is laid out as an installation too (bin/ beside share/quilvara/), so
# the programs in build/bin find the shared files the way installed ones do.
set(_qv_build_share ${CMAKE_BINARY_DIR}/${CMAKE_INSTALL_DATADIR}/quilvara)
list(TRANSFORM QV_SHARED_FILES PREPEND ${_qv_build_share}/ OUTPUT_VARIABLE _qv_build_shared)
add_custom_command(
  OUTPUT ${_qv_build_shared}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_qv_build_share}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${_qv_shared} ${_qv_build_share}
  DEPENDS ${_qv_shared}
  COMMENT "Shared files in the build folder"
  VERBATIM)
add_custom_target(qv_shared_files ALL DEPENDS ${_qv_build_shared})

# The sample catalogue: its tables made from data/*.spec and data/*.csv by the table
# tool at build time, so the installation holds ready tables.
set(_qv_sample_dir ${CMAKE_BINARY_DIR}/sample)
set(_qv_sample)
set(_qv_sample_cmds)
foreach(t ${QV_CATALOGUE_TABLES})
  file(READ ${CMAKE_SOURCE_DIR}/data/${t}.spec _spec)
  string(STRIP "${_spec}" _spec)
  list(APPEND _qv_sample ${_qv_sample_dir}/${t}.DBF)
  if(_spec MATCHES ":M")
    list(APPEND _qv_sample ${_qv_sample_dir}/${t}.DBT)
  endif()
  list(APPEND _qv_sample_cmds
       COMMAND ${CMAKE_COMMAND} -E rm -f ${_qv_sample_dir}/${t}.DBF ${_qv_sample_dir}/${t}.DBT
       COMMAND quilvara-tool create ${_qv_sample_dir}/${t}.DBF "${_spec}"
       COMMAND quilvara-tool import ${_qv_sample_dir}/${t}.DBF ${CMAKE_SOURCE_DIR}/data/${t}.csv)
endforeach()
add_custom_command(
  OUTPUT ${_qv_sample}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_qv_sample_dir}
  ${_qv_sample_cmds}
  DEPENDS quilvara-tool ${CMAKE_SOURCE_DIR}/data/CATEGORY.spec ${CMAKE_SOURCE_DIR}/data/CATEGORY.csv
          ${CMAKE_SOURCE_DIR}/data/PRGLIB.spec ${CMAKE_SOURCE_DIR}/data/PRGLIB.csv
          ${CMAKE_SOURCE_DIR}/data/PUBLISH.spec ${CMAKE_SOURCE_DIR}/data/PUBLISH.csv
  COMMENT "Making the sample catalogue"
  VERBATIM)
add_custom_target(qv_sample ALL DEPENDS ${_qv_sample})
install(FILES ${_qv_sample} DESTINATION ${CMAKE_INSTALL_DATADIR}/quilvara/sample)

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quilvara)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "QUILVARA developers <quilvara@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "text-mode catalogue of a software collection")
set(CPACK_PACKAGE_DESCRIPTION "\
A single-user catalogue of a software collection for terminals, kept in
dBASE III tables with memo files and index files: entry forms, a table
browser, reports to screen, printer or file, and a memo editor. With
quilvara-tool, a command-line companion for dBASE III tables, and
quilvara-rptc, the report form compiler.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The run-time libraries the programs link, found by dpkg-shlibdeps; nothing for building.
# The terminal backend loads the terminfo library at run time (dlopen), which the
# linker does not see, so it is named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libtinfo6")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
