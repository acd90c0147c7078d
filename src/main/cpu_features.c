/* SPDX-License-Identifier: MIT */
/*
 * The processor's features, as the C library learned them when the process
 * started. glibc's header for this is written for C alone, hence this file.
 *
 * CPU_FEATURE_ACTIVE says that the processor has a feature *and* that the C
 * library uses it: it is off where the operating system does not save the
 * registers, and where the user turned it off with the glibc.cpu.hwcaps
 * tunable. CPU_FEATURE_PRESENT, which asks the processor alone, would not
 * do. Where the header or the macro is missing (another C library, an older
 * glibc), the answer is 0 and the SSE2 path serves every key.
 */
#include "read_paths.h"

/* Only the x86-64 block path asks; every other build compiles nothing here. */
#ifdef VQ_HASH_X86

#if defined(__has_include)
#if __has_include(<sys/platform/x86.h>)
#include <sys/platform/x86.h>
#endif
#endif

int vq_cpu_has_avx2(void) __attribute__((visibility("hidden")));

/*
 * Asked of the C library on every call, never kept: the library has no
 * state of its own that two tables, or two threads, could share. glibc
 * fills the data that CPU_FEATURE_ACTIVE reads once, before main, and only
 * reads it afterwards, so every thread-error checker sees reads alone. Only
 * a key longer than the one pass asks, once for its rest.
 */
int vq_cpu_has_avx2(void) {
#ifdef CPU_FEATURE_ACTIVE
    return CPU_FEATURE_ACTIVE(AVX2) ? 1 : 0;
#else
    return 0;
#endif
}

#else
/* A translation unit must declare something. */
typedef int vq_no_processor_query;
#endif
