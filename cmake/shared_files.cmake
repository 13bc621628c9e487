# The shared files of an installation and where the programs look for them.
include(GNUInstallDirs)

# Where the programs look for the shared files (platform/shared_files.h): a relative
# path is taken from the folder of the running program, so an installation works under
# any prefix and also staged (DESTDIR) or unpacked from the package.
file(RELATIVE_PATH _qv_share_rel ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_FULL_DATADIR}/quilvara)
set(QV_SHARE_DIR "${_qv_share_rel}" CACHE STRING
    "Shared files folder: absolute, or relative to the folder of the installed programs")
set_property(SOURCE ${CMAKE_SOURCE_DIR}/platform/shared_files.cpp APPEND PROPERTY
             COMPILE_DEFINITIONS QV_SHARE_DIR="${QV_SHARE_DIR}")

# The files of the shared folder, all from data/dist/: the eight report forms of the
# reports menu and the editor's help file. quilvara-tool init copies the same list.
set(QV_SHARED_FILES CATEGORY.RPT CATSORT.RPT CATSUMRY.RPT COMMENTS.RPT DISKID.RPT PRGLIB.RPT
                    PUBLISHR.RPT TPUB.RPT EDITOR.HLP)
# The catalogue's tables, their field layouts in data/<TABLE>.spec.
set(QV_CATALOGUE_TABLES CATEGORY PRGLIB PUBLISH)

