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
 * The answer never changes within a process, so it is asked of the C
 * library once and kept: a relaxed atomic int, so that threads that hash at
 * once may each ask and store the same answer without a data race. -1 is
 * "not asked yet"; no constructor runs for it, and no lock or libatomic is
 * needed for an int.
 */
int vq_cpu_has_avx2(void) {
#ifdef CPU_FEATURE_ACTIVE
    static int known = -1;
    int has = __atomic_load_n(&known, __ATOMIC_RELAXED);
    if (has < 0) {
        has = CPU_FEATURE_ACTIVE(AVX2) ? 1 : 0;
        __atomic_store_n(&known, has, __ATOMIC_RELAXED);
    }
    return has;
#else
    return 0;
#endif
}

#else
/* A translation unit must declare something. */
typedef int vq_no_processor_query;
#endif
