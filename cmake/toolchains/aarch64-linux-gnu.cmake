# SPDX-License-Identifier: MIT
# Cross-building for 64-bit ARM Linux with Debian's cross toolchain
# (g++-aarch64-linux-gnu, whose sysroot is /usr/aarch64-linux-gnu):
#
#   cmake -S . -B build/aarch64 -G Ninja \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/aarch64-linux-gnu.cmake
#
# Where qemu-user is installed (qemu-aarch64), ctest runs the test programs
# through it.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(VQ_CROSS_TRIPLET aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${VQ_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${VQ_CROSS_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${VQ_CROSS_TRIPLET})
set(VQ_CROSS_SYSROOT /usr/${VQ_CROSS_TRIPLET} CACHE PATH "Root of the target's C library and headers")
set(CMAKE_FIND_ROOT_PATH ${VQ_CROSS_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(VQ_QEMU_AARCH64 qemu-aarch64)
if(VQ_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VQ_QEMU_AARCH64} -L ${VQ_CROSS_SYSROOT})
endif()
