# SPDX-License-Identifier: MIT
# 64-bit little-endian MIPS (Debian mips64el), with g++-mips64el-linux-gnuabi64; see linux-gnu-cross.cmake.
set(VQ_CROSS_TRIPLET mips64el-linux-gnuabi64)
set(CMAKE_SYSTEM_PROCESSOR mips64)
set(VQ_CROSS_QEMU qemu-mips64el)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-cross.cmake)
