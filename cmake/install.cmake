# SPDX-License-Identifier: MIT
# Installation. Four components, so that each library can be installed
# alone, and a program that brings its own list library needs only vqhash:
#   vqhash, vqhash-dev   libvqhash.so.1*; its headers, libvqhash.so,
#                        libvqhash.a, vqhash.pc
#   jxlist, jxlist-dev   libjxlist.so.1*; JX_functions.h, libjxlist.so,
#                        libjxlist.a, jxlist.pc
# Both -dev components carry the CMake package, which defines the targets
# vqhash::vqhash and vqhash::vqhash_static, vqhash::jxlist and
# vqhash::jxlist_static, for whichever of the two is installed.
include(CMakePackageConfigHelpers)

set(VQ_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/vqhash)

foreach(lib vqhash jxlist)
  install(TARGETS ${lib} EXPORT ${lib}Targets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT ${lib} NAMELINK_COMPONENT ${lib}-dev)
  install(TARGETS ${lib}_static EXPORT ${lib}Targets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT ${lib}-dev)
endforeach()
# vqhash::jxlist wraps the library for --as-needed (see CMakeLists.txt).
install(TARGETS jxlist_needed EXPORT jxlistTargets COMPONENT jxlist-dev)
install(FILES ${VQ_JXLIST_NEEDED} DESTINATION ${CMAKE_INSTALL_LIBDIR}/jxlist COMPONENT jxlist-dev)
# The same targets for the build tree, beside its vqhashConfig.cmake, so
# that find_package(vqhash) with vqhash_DIR set to a build folder links
# against the libraries built there.
foreach(lib vqhash jxlist)
  install(EXPORT ${lib}Targets NAMESPACE vqhash:: DESTINATION ${VQ_CMAKE_DIR} COMPONENT ${lib}-dev)
  export(EXPORT ${lib}Targets NAMESPACE vqhash:: FILE ${PROJECT_BINARY_DIR}/${lib}Targets.cmake)
endforeach()

list(TRANSFORM VQ_PUBLIC_HEADERS PREPEND ${VQ_INCLUDE_DIR}/vqhash/ OUTPUT_VARIABLE VQ_HEADER_FILES)
install(FILES ${VQ_HEADER_FILES} ${VQ_INCLUDE_DIR}/vqhash/VQ_version.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vqhash COMPONENT vqhash-dev)
install(FILES src/headers/JX_functions.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vqhash COMPONENT jxlist-dev)

# pkg-config files, written at install time for the prefix installed to.
foreach(lib vqhash jxlist)
  install(CODE "
    set(VQ_PC_TEMPLATE \"${PROJECT_SOURCE_DIR}/cmake/${lib}.pc.in\")
    set(VQ_PC_NAME ${lib})
    set(VQ_PC_VERSION ${VQ_${lib}_VERSION})
    set(VQ_PC_BINARY_DIR \"${PROJECT_BINARY_DIR}\")
    set(VQ_PC_LIBDIR \"${CMAKE_INSTALL_LIBDIR}\")
    set(VQ_PC_INCLUDEDIR \"${CMAKE_INSTALL_INCLUDEDIR}\")
    include(\"${PROJECT_SOURCE_DIR}/cmake/pkgconfig.cmake\")"
    COMPONENT ${lib}-dev)
endforeach()

configure_package_config_file(cmake/vqhashConfig.cmake.in vqhashConfig.cmake INSTALL_DESTINATION ${VQ_CMAKE_DIR})
write_basic_package_version_file(vqhashConfigVersion.cmake COMPATIBILITY SameMajorVersion)
foreach(component vqhash-dev jxlist-dev)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/vqhashConfig.cmake ${CMAKE_CURRENT_BINARY_DIR}/vqhashConfigVersion.cmake
    DESTINATION ${VQ_CMAKE_DIR} COMPONENT ${component})
endforeach()

# The documents the headers and manual pages point to, and examples that
# build with the command at their top.
# The README goes with them, its links made to fit the install.
set(VQ_INSTALLED_DOCS NEWS.md docs/list-library.md docs/design.md docs/other-maps.md docs/install.md)
set(VQ_INSTALLED_EXAMPLES examples/wordfreq.c examples/sample.txt examples/vqhash_ctypes.py tests/list_conformance.c
  tests/consumer/own_list.c)
install(FILES ${VQ_INSTALLED_DOCS} DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT vqhash-dev)
install(FILES ${VQ_INSTALLED_EXAMPLES} DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples COMPONENT vqhash-dev)
install(CODE "
  set(VQ_SOURCE_DIR \"${PROJECT_SOURCE_DIR}\")
  set(VQ_DOCS \"${VQ_INSTALLED_DOCS}\")
  set(VQ_EXAMPLES \"${VQ_INSTALLED_EXAMPLES}\")
  set(VQ_DOCDIR \"${CMAKE_INSTALL_DOCDIR}\")
  set(VQ_INCLUDEDIR \"${CMAKE_INSTALL_INCLUDEDIR}\")
  set(VQ_BINARY_DIR \"${PROJECT_BINARY_DIR}\")
  include(\"${PROJECT_SOURCE_DIR}/cmake/readme_installed.cmake\")
  " COMPONENT vqhash-dev)

# gdb's printers, where gdb auto-loads them for the installed library:
# DATADIR/gdb/auto-load/<the library's full path>-gdb.py. The path is known
# only at install time (cmake --install --prefix may differ from the
# configured prefix).
install(CODE "
  set(prefix \"\${CMAKE_INSTALL_PREFIX}\")
  set(libdir \"${CMAKE_INSTALL_LIBDIR}\")
  set(datadir \"${CMAKE_INSTALL_DATADIR}\")
  foreach(var libdir datadir)
    if(NOT IS_ABSOLUTE \"\${\${var}}\")
      set(\${var} \"\${prefix}/\${\${var}}\")
    endif()
    cmake_path(NORMAL_PATH \${var})
  endforeach()
  file(INSTALL \"${PROJECT_SOURCE_DIR}/src/gdb/vqhash_gdb.py\"
    DESTINATION \"\${datadir}/gdb/auto-load\${libdir}\"
    RENAME \"libvqhash.so.${PROJECT_VERSION}-gdb.py\")"
  COMPONENT vqhash-dev)

# Manual pages: one per function (grouped pages reached through .so links),
# the records, the C++ layer, and the overview vqhash(7vqhash). Every page
# is in a section of the library's own (3vqhash, 7vqhash), so that names as
# common as set(3vqhash) clash with no other package's; man set, man 3 set
# and man 7 vqhash find them all the same. The list operations' pages come
# with either -dev component, like JX_functions.h.
# In the source tree they stand as installed, in man3/ and man7/ under
# docs/man, so that their .so links resolve there too (man -M docs/man);
# there their .Os line names no version, which each page gets on its way to
# the build tree, so that no release has to edit the pages.
file(GLOB VQ_MAN_SOURCES RELATIVE ${PROJECT_SOURCE_DIR}/docs/man ${PROJECT_SOURCE_DIR}/docs/man/man[37]/*.[37]vqhash)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/man)
foreach(page ${VQ_MAN_SOURCES})
  file(READ ${PROJECT_SOURCE_DIR}/docs/man/${page} text)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/man/${page})
  string(REGEX REPLACE "\n\\.Os vqhash\n" "\n.Os vqhash ${VQ_VERSION_STRING}\n" text "${text}")
  file(WRITE ${PROJECT_BINARY_DIR}/man/${page}.tmp "${text}")
  configure_file(${PROJECT_BINARY_DIR}/man/${page}.tmp ${PROJECT_BINARY_DIR}/man/${page} COPYONLY)
endforeach()
file(GLOB VQ_MAN3 ${PROJECT_BINARY_DIR}/man/man3/*.3vqhash)
set(VQ_JX_MAN3 ${PROJECT_BINARY_DIR}/man/man3/JX_iterate.3vqhash ${PROJECT_BINARY_DIR}/man/man3/JX_drop.3vqhash)
install(FILES ${VQ_MAN3} DESTINATION ${CMAKE_INSTALL_MANDIR}/man3 COMPONENT vqhash-dev)
install(FILES ${VQ_JX_MAN3} DESTINATION ${CMAKE_INSTALL_MANDIR}/man3 COMPONENT jxlist-dev)
install(FILES ${PROJECT_BINARY_DIR}/man/man7/vqhash.7vqhash DESTINATION ${CMAKE_INSTALL_MANDIR}/man7 COMPONENT vqhash-dev)

# Last: a file that both -dev components install (JX_functions.h, the CMake
# package, the list operations' pages) is written twice by a whole install;
# the manifest lists it once, so that removing what it lists
# (xargs rm < build/install_manifest.txt) removes each file once.
install(CODE "list(REMOVE_DUPLICATES CMAKE_INSTALL_MANIFEST_FILES)" COMPONENT vqhash-dev)
