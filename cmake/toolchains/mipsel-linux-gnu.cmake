# SPDX-License-Identifier: MIT
# 32-bit little-endian MIPS (Debian mipsel), with g++-mipsel-linux-gnu; see linux-gnu-cross.cmake.
set(VQ_CROSS_TRIPLET mipsel-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR mipsel)
set(VQ_CROSS_QEMU qemu-mipsel)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-cross.cmake)
