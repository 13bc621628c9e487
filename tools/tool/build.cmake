# The catalogue's field layouts (data/<TABLE>.spec) and the shared files that
# `quilvara-tool init` writes, made into a header at configure time, so the tool and
# the installation rules share one list and the layouts have one source.
set(_layouts "")
foreach(t ${QV_CATALOGUE_TABLES})
  set(_spec_file ${CMAKE_SOURCE_DIR}/data/${t}.spec)
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_spec_file})
  file(READ ${_spec_file} _spec)
  string(STRIP "${_spec}" _spec)
  string(APPEND _layouts "    {\"${t}\", \"${_spec}\"},\n")
endforeach()
set(_shared "")
foreach(f ${QV_SHARED_FILES})
  string(APPEND _shared "    \"${f}\",\n")
endforeach()
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/tools/tool/catalogue_files.h CONTENT
"// Made at configure time by tools/tool/build.cmake from data/*.spec and the list of
// shared files in cmake/shared_files.cmake.
#pragma once

namespace qv::tool {

struct CatalogueLayout {
  const char* table;   // file stem
  const char* fields;  // field layout, as for the create command
};
inline constexpr CatalogueLayout kCatalogueLayouts[] = {
@_layouts@};
inline constexpr const char* kCatalogueSharedFiles[] = {
@_shared@};

}  // namespace qv::tool
" @ONLY)
target_include_directories(${_target} PUBLIC ${CMAKE_BINARY_DIR}/generated)
# The version --version prints.
target_compile_definitions(${_target} PRIVATE QV_VERSION="${PROJECT_VERSION}")
