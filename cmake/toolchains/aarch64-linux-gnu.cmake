# SPDX-License-Identifier: MIT
# 64-bit ARM (Debian arm64), with g++-aarch64-linux-gnu; see linux-gnu-cross.cmake.
set(VQ_CROSS_TRIPLET aarch64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(VQ_CROSS_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-cross.cmake)
