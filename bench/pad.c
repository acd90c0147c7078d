/* SPDX-License-Identifier: MIT */
/* VQ_BENCH_PAD bytes of code, linked first into a build of the table
 * library for vqhash_timed, so that all of the library's code that follows
 * sits that much further into its pages (bench/CMakeLists.txt). */
#define VQ_STR_(x) #x
#define VQ_STR(x) VQ_STR_(x)
__asm__(".pushsection .text\n.skip " VQ_STR(VQ_BENCH_PAD) ", 0xcc\n.popsection\n");
