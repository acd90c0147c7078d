# SPDX-License-Identifier: MIT
# x86-64 Linux with the musl C library (as Alpine-based containers run),
# with Debian's musl-tools:
#
#   cmake -S . -B build/musl -G Ninja \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/x86_64-linux-musl.cmake
#
# C is compiled with musl-gcc; the libraries' C++ with g++ and the same
# specs file, which is enough since they use nothing of the C++ runtime.
# Debian has no C++ runtime for musl, so the test suite builds only its
# plain-C programs here (VQ_NO_CXX_RUNTIME). The kernel runs the programs
# directly, through musl's dynamic loader.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER musl-gcc)
set(CMAKE_CXX_COMPILER g++)
set(VQ_MUSL_SPECS /usr/lib/x86_64-linux-musl/musl-gcc.specs CACHE FILEPATH "musl-gcc's specs file")
set(CMAKE_CXX_FLAGS_INIT "-specs=${VQ_MUSL_SPECS}")
set(CMAKE_FIND_ROOT_PATH /usr/lib/x86_64-linux-musl)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(VQ_NO_CXX_RUNTIME ON CACHE BOOL "The target has no C++ runtime: only the plain-C test programs are built")
