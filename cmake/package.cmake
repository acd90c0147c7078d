# SPDX-License-Identifier: MIT
# Debian packages with `cpack -G DEB` from a build configured with
# -DCMAKE_INSTALL_PREFIX=/usr:
#   libvqhash1     the two shared libraries (components vqhash, jxlist)
#   libvqhash-dev  headers, development links, pkg-config files, the CMake
#                  package, docs (components vqhash-dev, jxlist-dev)
set(CPACK_PACKAGE_NAME vqhash)
set(CPACK_PACKAGE_VENDOR "vqhash developers")
set(CPACK_PACKAGE_CONTACT "vqhash developers <vqhash@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "String-keyed hash table with a C ABI")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ONE_PER_GROUP)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libvqhash1)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "libc6 (>= 2.33)")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "String-keyed hash table with a C ABI (runtime)
 libvqhash.so.1, a hash table keyed by NUL-terminated strings with 32
 fixed buckets, and libjxlist.so.1, the list library it walks its chains with.")
set(CPACK_DEBIAN_DEV_PACKAGE_NAME libvqhash-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "libvqhash1 (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_DESCRIPTION "String-keyed hash table with a C ABI (development files)
 Headers (C, and a header-only C++ layer), pkg-config files vqhash.pc and
 jxlist.pc, and the CMake package vqhash.")

include(CPack)
cpack_add_component_group(runtime)
cpack_add_component_group(dev)
cpack_add_component(vqhash GROUP runtime)
cpack_add_component(jxlist GROUP runtime)
cpack_add_component(vqhash-dev GROUP dev)
cpack_add_component(jxlist-dev GROUP dev)
