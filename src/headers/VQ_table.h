/* SPDX-License-Identifier: MIT */
/*
 * VQ_table.h - count, walk and free a vqhash table.
 *
 * Header-only: every function here is static inline and reads the table
 * through its public layout (VQ_types.h), so the library exports nothing
 * more for them. They compile as C99 or later and as C++11 or later,
 * warning-free under strict flags in both.
 *
 * Walk order, for VQ_foreach (and the C++ layer's iterator): bucket 0 to
 * 31, each bucket's chain from its head along JX_next. Within a bucket the
 * newest key comes first. The order changes whenever a key is stored or
 * removed.
 *
 * Threads: as for every table call (VQ_functions.h).
 *
 * C++: this header includes VQ_functions.h, whose global visitor `set`
 * makes set<int> ambiguous in a file that says `using namespace std;`;
 * define VQ_OMIT_VISITORS before including it there (VQ_functions.h, at
 * the visitors, says why), or include vqhash.hpp, which leaves them out.
 *
 * Leak checkers: a table that is not freed holds its bucket array and its
 * elements until the process ends. Free it with VQ_free_table when you are
 * done, or keep its handle in a static variable; see vqhash(7vqhash).
 */
#ifndef VQ_TABLE_H
#define VQ_TABLE_H

#if defined(__cplusplus) ? __cplusplus < 201103L : !defined(__STDC_VERSION__) || __STDC_VERSION__ < 199901L
#error "VQ_table.h needs C99 or later (-std=c99), or C++11 or later (-std=c++11)"
#else

#include <stddef.h>
#include <stdlib.h>

#include "VQ_functions.h"
#include "VQ_types.h"

/* The element after e in its chain, and the null pointer, written so that
 * C and C++ each read them without a warning. */
#ifdef __cplusplus
#define VQ_NEXT_(e) static_cast<VQ_hash_element *>((e)->JX_next)
#if __cplusplus >= 201103L
#define VQ_NULL_ nullptr
#else
#define VQ_NULL_ 0
#endif
#else
#define VQ_NEXT_(e) ((VQ_hash_element *)(e)->JX_next)
#define VQ_NULL_ NULL
#endif

/*
 * What VQ_foreach calls for each stored key: the element's key and value
 * pointers as stored, and the arg given to VQ_foreach. Answer 0 to go on,
 * anything else to stop the walk (VQ_foreach then returns that answer).
 */
typedef int (*VQ_foreach_fn)(char *key, void *value, void *arg);

/*
 * VQ_count - the number of keys stored in table.
 *
 * The table keeps no count, so this walks every chain: linear in the
 * number of keys, plus the 32 buckets.
 * @pre table is a handle from VQ_new_table (not null).
 */
static inline size_t VQ_count(VQ_hash_table table) VQ_NONNULL(1);
static inline size_t VQ_count(VQ_hash_table table) {
    size_t n = 0;
    for (int b = 0; b < VQ_BUCKET_COUNT; ++b) {
        for (const VQ_hash_element *e = table[b]; e != VQ_NULL_; e = VQ_NEXT_(e)) {
            ++n;
        }
    }
    return n;
}

/*
 * VQ_foreach - call fn(key, value, arg) on every stored key, in walk order
 * (above), until fn answers non-zero.
 *
 * Returns fn's first non-zero answer, or 0 when every key was visited (an
 * empty table visits none). fn may remove the key it is handed, with
 * VQ_del(table, key), and nothing else: the next element is read before fn
 * is called, so removing the current one is safe, while storing or removing
 * any other key during the walk is not allowed. The key and value pointers
 * are the caller's own, as stored. Cost: linear in the number of keys, one
 * call of fn per key visited.
 * @pre table is a handle from VQ_new_table (not null); fn is not null.
 */
static inline int VQ_foreach(VQ_hash_table table, VQ_foreach_fn fn, void *arg) VQ_NONNULL(1, 2);
static inline int VQ_foreach(VQ_hash_table table, VQ_foreach_fn fn, void *arg) {
    for (int b = 0; b < VQ_BUCKET_COUNT; ++b) {
        VQ_hash_element *e = table[b];
        while (e != VQ_NULL_) {
            VQ_hash_element *next = VQ_NEXT_(e);
            int answer = fn(e->key, e->value, arg);
            if (answer != 0) {
                return answer;
            }
            e = next;
        }
    }
    return 0;
}

/*
 * VQ_free_table - release table: every element still in it, then the
 * bucket array.
 *
 * The elements are given back to free() directly, as the table took them
 * from malloc(); the list library is not called. Keys and values stay the
 * caller's: nothing they point to is touched or freed. Elements removed
 * earlier are the list library's (libjxlist has freed them already). The
 * handle, and every copy of it, is invalid afterwards. A null table is
 * accepted and does nothing, as with free(). Cost: linear in the number of
 * keys.
 */
static inline void VQ_free_table(VQ_hash_table table) {
    if (table == VQ_NULL_) {
        return;
    }
    for (int b = 0; b < VQ_BUCKET_COUNT; ++b) {
        VQ_hash_element *e = table[b];
        while (e != VQ_NULL_) {
            VQ_hash_element *next = VQ_NEXT_(e);
            free(e);
            e = next;
        }
    }
    free(table);
}

#endif /* C99 or C++11 or later */
#endif /* VQ_TABLE_H */
