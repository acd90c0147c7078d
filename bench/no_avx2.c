/* SPDX-License-Identifier: MIT */
/* For the build of the table library that vqhash_timed runs as "SSE2
 * alone": the processor query answers no AVX2, so every long key takes the
 * 16-byte path, as on a processor without AVX2. */
__attribute__((visibility("hidden"))) int vq_cpu_has_avx2(void);
int vq_cpu_has_avx2(void) { return 0; }
