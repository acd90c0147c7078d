/* SPDX-License-Identifier: MIT */
/*
 * VQ_functions.h - the vqhash string table: the nine exported functions.
 *
 * A table maps NUL-terminated byte-string keys to pointer values. It has a
 * fixed 32 buckets (VQ_BUCKET_COUNT); the elements of a bucket form a chain
 * walked by the list library of JX_functions.h.
 *
 * This comment and each function's below are the reference for the rules
 * of the table; the manual pages, the README and the other documents state
 * each in one sentence or point here.
 *
 * Ownership, for every function below:
 *  - Keys and values are borrowed, never copied. The pointer you store is the
 *    pointer you get back. A key's buffer must stay valid, and its text
 *    unchanged, for as long as the table holds the key (which buffer that
 *    is after an overwrite: VQ_set below). The table never writes through a
 *    key or a value.
 *  - The table allocates its bucket array with calloc() and each element
 *    with malloc(); none of these functions frees them. A table lives until
 *    VQ_free_table (VQ_table.h) releases it, or until the process ends. A
 *    removed element is handed to JX_drop, which may free it. libjxlist
 *    does, and since every element is a malloc() block of its own,
 *    removing keys through libjxlist leaks nothing.
 *
 * List library: the table calls JX_iterate and JX_drop (JX_functions.h),
 * found by name in the loading process; link libjxlist or define them
 * yourself. The contract: JX_iterate(3vqhash), and list-library.md in the
 * documentation folder (/usr/share/doc/libvqhash-dev/ from the Debian
 * packages, PREFIX/share/doc/vqhash/ from cmake --install), whose examples/
 * folder holds a list library of one's own and a conformance check.
 *
 * Preconditions, for every function below: table is a handle from
 * VQ_new_table, and no table or key argument is null. Nothing is checked and
 * no error is reported.
 *
 * Threads: a table is used by one thread at a time; callers that share one
 * serialise their calls. Separate tables share nothing.
 *
 * Reads around a key: in ordinary builds for x86-64 and aarch64, the hash
 * and the key comparison read whole aligned blocks (16 or 32 bytes with
 * SSE2 and AVX2, 16 and 8 with NEON) that hold a key's bytes, so they may
 * read bytes before a key's start and past its NUL within such a block. An
 * aligned block never crosses a page, so these reads cannot fault, and the
 * bytes outside the key never change an answer; valgrind's default
 * settings are clean. In every other build the library's own code reads
 * the key's bytes and its NUL and nothing else, and compares keys with the
 * C library's strcmp, whose reads are the C library's own (glibc's may read
 * whole blocks too, and every checker knows its functions): every other
 * processor, a build configured with
 * -DVQ_PORTABLE_HASH=ON, and every build compiled with AddressSanitizer,
 * ThreadSanitizer, MemorySanitizer or HWAddressSanitizer, whoever sets the
 * flag (a parent project's flags too). Such a sanitizer checks the
 * library's reads as it checks any other code, and valgrind is clean there
 * with --partial-loads-ok=no as well. Both give the same answers.
 *
 * Cost: a keyed operation hashes the key once (linear in its length) and
 * walks one bucket's chain, comparing keys; with n keys spread over the 32
 * buckets a chain holds about n/32 elements.
 *
 * Heap exhaustion: VQ_new_table answers null; a store of a new key fails
 * as VQ_set below says. Reading, overwriting and removing never allocate.
 *
 * Counting, walking and freeing a table: VQ_table.h (header-only).
 *
 * Names: the visitors seek, set and del have short, common names, and the
 * rule for them stands with their declarations at the end of this header.
 */
#if defined(__cplusplus) ? __cplusplus < 201103L : !defined(__STDC_VERSION__) || __STDC_VERSION__ < 199901L
#error "VQ_functions.h needs C99 or later (-std=c99), or C++11 or later (-std=c++11)"
#else

#ifndef VQ_FUNCTIONS_H
#define VQ_FUNCTIONS_H

#include "VQ_types.h"

#if defined(__GNUC__) || defined(__clang__)
#define VQ_API __attribute__((visibility("default")))
#define VQ_NONNULL(...) __attribute__((nonnull(__VA_ARGS__)))
#else
#define VQ_API
#define VQ_NONNULL(...)
#endif

#ifdef __cplusplus
extern "C" {
#endif

/*
 * VQ_new_table - make a new, empty table: 32 null bucket heads.
 *
 * Returns the handle, or null when the heap is exhausted. The caller holds
 * the handle; no function frees it. Cost: one allocation.
 */
VQ_API VQ_hash_table VQ_new_table(void);

/*
 * hash_func - the bucket index of key, from 0 to 31.
 *
 * The index is the sum of the key's bytes before its NUL, each taken as a
 * signed 8-bit value, reduced modulo 32 to 0..31 (the sum's five lowest bits
 * in two's complement). Keys with the same bytes in any order share a
 * bucket. Exact for keys of any length. Cost: linear in the key's length.
 */
VQ_API int hash_func(char *key) VQ_NONNULL(1);

/*
 * VQ_set - store value under key, overwriting any value already there.
 *
 * When key is absent a new element is made holding this very key pointer.
 * An overwrite keeps the first key pointer: when key is present only the
 * value changes, and the element keeps the key pointer it was made with, so
 * the buffer of the first store is the one that must outlive the entry,
 * while the buffer passed to the overwrite may go as soon as it returns.
 * value may be null (it then reads back as null, like an absent key). Any
 * pointer type may be stored; it is handed back by VQ_get unchanged.
 *
 * errno: when the heap is exhausted, a new key is not stored, the table is
 * left exactly as it was, and errno is as malloc left it (ENOMEM). A store
 * that succeeds leaves errno as it was; so to
 * tell a failed store from one that worked, set errno to 0 before the call
 * and test it after. An overwrite never allocates. VQ_add, of a new key,
 * fails and succeeds the same way.
 */
VQ_API void VQ_set(VQ_hash_table table, char *key, char *value) VQ_NONNULL(1, 2);

/*
 * VQ_add - store value under key only when key is absent.
 *
 * A present key keeps both its value and its key pointer; an absent key is
 * stored exactly as VQ_set stores it.
 */
VQ_API void VQ_add(VQ_hash_table table, char *key, char *value) VQ_NONNULL(1, 2);

/*
 * VQ_get - the value stored under key, or null when key is absent.
 *
 * A key stored with a null value also reads as null. Keys match by exact
 * byte equality (strcmp): any buffer holding the same text finds the entry.
 * An empty bucket answers at once, without calling the list library.
 */
VQ_API void *VQ_get(VQ_hash_table table, char *key) VQ_NONNULL(1, 2);

/*
 * VQ_del - remove key from the table; an absent key changes nothing.
 *
 * The element is handed to JX_drop (libjxlist frees it); the table frees
 * nothing itself. The key and value pointers are simply forgotten.
 */
VQ_API void VQ_del(VQ_hash_table table, char *key) VQ_NONNULL(1, 2);

#ifdef __cplusplus
}
#endif

#endif /* VQ_FUNCTIONS_H */

/* The visitors, unless VQ_OMIT_VISITORS is defined; declared once. */
#if !defined(VQ_OMIT_VISITORS) && !defined(VQ_VISITORS_DECLARED)
#define VQ_VISITORS_DECLARED

#ifdef __cplusplus
extern "C" {
#endif

/*
 * The chain visitors that the operations above pass to JX_iterate. Each takes
 * the visited element (a VQ_hash_element) as operand and the walk's
 * iterator_data as seek_data. When the element's key differs from the
 * record's key (by strcmp) a visitor answers 0 and changes nothing; when it
 * is equal, the visitor acts as below and answers -1. They may be called
 * directly.
 *
 * Short names: seek, set and del are exported under these plain names.
 * The table's own calls of them are bound inside the library, so a
 * program's own set, del or seek never captures them; but a call by name
 * from another shared library of the program to a function of its own with
 * one of these names can be bound to the visitor (vqhash(7vqhash) gives the
 * remedies: hide such functions, or make them static). In C++, a global set
 * makes set<int> ambiguous after `using namespace std;`. A file with a set,
 * del or seek of its own, or with that using-directive, defines
 * VQ_OMIT_VISITORS before including this header (vqhash.hpp does so
 * itself), which then declares everything but the three visitors.
 * Including it again later without VQ_OMIT_VISITORS adds them.
 */

/* seek - read: sets exists to 1 and copies the element's value into the
 * record's value. */
VQ_API int seek(void *operand, void *seek_data) VQ_NONNULL(1, 2);

/* set - overwrite: sets exists to 1 and copies the record's value into the
 * element's value. The element's key pointer is kept. */
VQ_API int set(void *operand, void *seek_data) VQ_NONNULL(1, 2);

/* del - remove: hands the element to JX_drop, and sets exists to 1 when the
 * drop answers -1 (the chain is now empty). The element may be freed by the
 * drop and must not be used afterwards. Called directly on an element of a
 * table, it unlinks the element from its chain but cannot update the
 * table's bucket head: remove a table's keys with VQ_del. */
VQ_API int del(void *operand, void *seek_data) VQ_NONNULL(1, 2);

#ifdef __cplusplus
}
#endif

#endif /* VQ_VISITORS_DECLARED */

#endif /* C99 or C++11 or later */
