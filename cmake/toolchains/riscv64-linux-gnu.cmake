# SPDX-License-Identifier: MIT
# 64-bit RISC-V (Debian riscv64), with g++-riscv64-linux-gnu; see linux-gnu-cross.cmake.
set(VQ_CROSS_TRIPLET riscv64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(VQ_CROSS_QEMU qemu-riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-cross.cmake)
