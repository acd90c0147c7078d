/* SPDX-License-Identifier: MIT */
/*
 * read_paths.h - private to the table library: which reads a build makes of
 * a key, for main.cpp and cpu_features.c alike. Exactly one of VQ_HASH_X86,
 * VQ_HASH_NEON and VQ_IN_BOUNDS is defined. The rule callers see is stated
 * once, in VQ_functions.h ("Reads around a key"); this is how it is kept.
 *
 *  - The block paths, in ordinary builds: x86-64, whatever the C library,
 *    with SSE2 (part of x86-64 itself) and AVX2 for long keys where the C
 *    library reports that the processor has it and uses it (cpu_features.c;
 *    never without glibc); aarch64 with NEON, which every aarch64 processor
 *    has. They read whole aligned blocks around a key.
 *  - The in-bounds path everywhere else: every other processor (32-bit x86
 *    among them, whose baseline has no SSE2), any build with
 *    VQ_PORTABLE_HASH defined, and any build compiled under a sanitizer that
 *    checks reads (address, thread, memory, hwaddress), whoever set the
 *    flag: a parent project's too. Its own code reads the key's bytes and
 *    its NUL and nothing else (strcmp's reads are the C library's), so such
 *    a sanitizer checks the library's reads as it checks any other code.
 *    GCC marks those sanitizers with macros, clang with __has_feature.
 *
 * All of them give the same bucket and the same match for every key.
 */
#ifndef VQ_READ_PATHS_H
#define VQ_READ_PATHS_H

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || defined(__SANITIZE_HWADDRESS__)
#define VQ_CHECKED_READS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer) || \
    __has_feature(hwaddress_sanitizer)
#define VQ_CHECKED_READS 1
#endif
#endif

#if !defined(VQ_PORTABLE_HASH) && !defined(VQ_CHECKED_READS) && defined(__x86_64__)
#define VQ_HASH_X86 1
#elif !defined(VQ_PORTABLE_HASH) && !defined(VQ_CHECKED_READS) && defined(__aarch64__) && defined(__ARM_NEON)
#define VQ_HASH_NEON 1
#else
#define VQ_IN_BOUNDS 1
#endif

#endif /* VQ_READ_PATHS_H */
