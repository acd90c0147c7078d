# SPDX-License-Identifier: MIT
# What every Debian cross toolchain file here shares. The file for a GNU
# triplet sets, before including this one:
#   VQ_CROSS_TRIPLET          the triplet, e.g. arm-linux-gnueabihf
#   CMAKE_SYSTEM_PROCESSOR    the target processor
#   VQ_CROSS_QEMU             the qemu-user program that runs its programs
#                             (qemu-arm, ...), or "loader" for a target the
#                             x86-64 kernel runs itself (i686)
# and gets Debian's cross compilers (g++-<triplet>), the sysroot
# /usr/<triplet>, and, where qemu-user is installed, ctest running the test
# programs through it. Those programs load the sysroot's libraries alone:
# the sysroot's loader would otherwise also search the host's multiarch
# folders (/usr/lib/<triplet>, where a libc6:<arch> of another version may
# sit) and mix the two C libraries.
#
#   cmake -S . -B build/<triplet> -G Ninja \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/<triplet>.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${VQ_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${VQ_CROSS_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${VQ_CROSS_TRIPLET})
set(VQ_CROSS_SYSROOT /usr/${VQ_CROSS_TRIPLET} CACHE PATH "Root of the target's C library and headers")
set(CMAKE_FIND_ROOT_PATH ${VQ_CROSS_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

if(VQ_CROSS_QEMU STREQUAL "loader")
  # The kernel runs these programs itself; the sysroot's dynamic loader,
  # named explicitly, finds the sysroot's libraries.
  file(GLOB VQ_CROSS_LOADER ${VQ_CROSS_SYSROOT}/lib/ld-linux*.so.*)
  if(VQ_CROSS_LOADER)
    list(GET VQ_CROSS_LOADER 0 VQ_CROSS_LOADER)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${VQ_CROSS_LOADER} --library-path ${VQ_CROSS_SYSROOT}/lib)
  endif()
else()
  find_program(VQ_CROSS_QEMU_PROGRAM ${VQ_CROSS_QEMU})
  if(VQ_CROSS_QEMU_PROGRAM)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${VQ_CROSS_QEMU_PROGRAM} -L ${VQ_CROSS_SYSROOT}
      -E LD_LIBRARY_PATH=${VQ_CROSS_SYSROOT}/lib)
  endif()
endif()
