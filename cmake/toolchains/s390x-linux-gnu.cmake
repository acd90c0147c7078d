# SPDX-License-Identifier: MIT
# 64-bit big-endian IBM Z (Debian s390x), with g++-s390x-linux-gnu; see linux-gnu-cross.cmake.
set(VQ_CROSS_TRIPLET s390x-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(VQ_CROSS_QEMU qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-cross.cmake)
