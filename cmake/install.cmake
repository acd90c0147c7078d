# SPDX-License-Identifier: MIT
# Installation. Four components, so that each library can be installed
# alone, and a program that brings its own list library needs only vqhash:
#   vqhash, vqhash-dev   libvqhash.so.1*; its headers, libvqhash.so, vqhash.pc
#   jxlist, jxlist-dev   libjxlist.so.1*; JX_functions.h, libjxlist.so, jxlist.pc
# Both -dev components carry the CMake package, which defines the targets
# vqhash::vqhash and vqhash::jxlist for whichever of the two is installed.
include(CMakePackageConfigHelpers)

set(VQ_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/vqhash)
set(VQ_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

foreach(lib vqhash jxlist)
  install(TARGETS ${lib} EXPORT ${lib}Targets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT ${lib} NAMELINK_COMPONENT ${lib}-dev)
  install(EXPORT ${lib}Targets NAMESPACE vqhash:: DESTINATION ${VQ_CMAKE_DIR} COMPONENT ${lib}-dev)
endforeach()

install(FILES src/headers/VQ_types.h src/headers/VQ_functions.h src/headers/JX_functions.h
  src/headers/vqhash.hpp
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vqhash COMPONENT vqhash-dev)
install(FILES src/headers/JX_functions.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vqhash COMPONENT jxlist-dev)

# pkg-config files that find their prefix from where they are installed, so
# that an installed tree can be moved.
file(RELATIVE_PATH VQ_PC_TO_PREFIX "/root/${VQ_PKGCONFIG_DIR}" "/root")
string(REGEX REPLACE "/$" "" VQ_PC_TO_PREFIX "${VQ_PC_TO_PREFIX}")
foreach(lib vqhash jxlist)
  configure_file(cmake/${lib}.pc.in ${lib}.pc @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${lib}.pc DESTINATION ${VQ_PKGCONFIG_DIR} COMPONENT ${lib}-dev)
endforeach()

configure_package_config_file(cmake/vqhashConfig.cmake.in vqhashConfig.cmake INSTALL_DESTINATION ${VQ_CMAKE_DIR})
write_basic_package_version_file(vqhashConfigVersion.cmake COMPATIBILITY SameMajorVersion)
foreach(component vqhash-dev jxlist-dev)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/vqhashConfig.cmake ${CMAKE_CURRENT_BINARY_DIR}/vqhashConfigVersion.cmake
    DESTINATION ${VQ_CMAKE_DIR} COMPONENT ${component})
endforeach()

install(FILES docs/list-library.md docs/design.md tests/list_conformance.c
  DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT vqhash-dev)
