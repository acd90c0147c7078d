# SPDX-License-Identifier: MIT
# 32-bit ARM, soft float (Debian armel), with g++-arm-linux-gnueabi; see linux-gnu-cross.cmake.
set(VQ_CROSS_TRIPLET arm-linux-gnueabi)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(VQ_CROSS_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-cross.cmake)
