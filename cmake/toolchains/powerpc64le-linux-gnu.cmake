# SPDX-License-Identifier: MIT
# 64-bit little-endian POWER (Debian ppc64el), with g++-powerpc64le-linux-gnu; see linux-gnu-cross.cmake.
set(VQ_CROSS_TRIPLET powerpc64le-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR ppc64le)
set(VQ_CROSS_QEMU qemu-ppc64le)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-cross.cmake)
