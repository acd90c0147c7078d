# SPDX-License-Identifier: MIT
# 32-bit x86 (Debian i386), run by the x86-64 kernel itself, with g++-i686-linux-gnu; see linux-gnu-cross.cmake.
set(VQ_CROSS_TRIPLET i686-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(VQ_CROSS_QEMU loader)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-cross.cmake)
