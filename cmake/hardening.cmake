# Debian's usual hardening for the programs (stack protector, fortified C library
# calls, format checks, read-only relocations bound at start), as dpkg-buildflags gives
# it with every hardening feature on. On by default where dpkg-buildflags is found, so
# the installed programs and the Debian package (cpack from the same build) have it;
# off in the sanitizer and fuzz builds, whose instrumentation it would disturb.
find_program(DPKG_BUILDFLAGS_PROGRAM dpkg-buildflags)
set(_qv_hardening_default OFF)
if(DPKG_BUILDFLAGS_PROGRAM AND NOT QV_SANITIZE AND NOT QV_FUZZ)
  set(_qv_hardening_default ON)
endif()
option(QV_HARDENING "Build with the hardening flags of dpkg-buildflags" ${_qv_hardening_default})
if(QV_HARDENING)
  if(NOT DPKG_BUILDFLAGS_PROGRAM)
    message(FATAL_ERROR "QV_HARDENING needs dpkg-buildflags (Debian's dpkg-dev)")
  endif()
  foreach(_kind CPPFLAGS CFLAGS CXXFLAGS LDFLAGS)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
              ${DPKG_BUILDFLAGS_PROGRAM} --get ${_kind}
      WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
      OUTPUT_VARIABLE _qv_${_kind} OUTPUT_STRIP_TRAILING_WHITESPACE)
  endforeach()
  # The build type's own optimisation and debug flags come after these, so they win.
  string(APPEND CMAKE_C_FLAGS " ${_qv_CPPFLAGS} ${_qv_CFLAGS}")
  string(APPEND CMAKE_CXX_FLAGS " ${_qv_CPPFLAGS} ${_qv_CXXFLAGS}")
  string(APPEND CMAKE_EXE_LINKER_FLAGS " ${_qv_LDFLAGS}")
  string(APPEND CMAKE_SHARED_LINKER_FLAGS " ${_qv_LDFLAGS}")
endif()
