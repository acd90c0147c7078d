# SPDX-License-Identifier: MIT
# 32-bit ARM, hard float (Debian armhf), with g++-arm-linux-gnueabihf; see linux-gnu-cross.cmake.
set(VQ_CROSS_TRIPLET arm-linux-gnueabihf)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(VQ_CROSS_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-cross.cmake)
