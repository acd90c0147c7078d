/* SPDX-License-Identifier: MIT */
/*
 * VQ_types.h - the records and the handle type of the vqhash string table.
 *
 * The layouts below are part of the ABI: field order and types must not
 * change. Callers may read them (for example to walk a bucket's chain), but
 * must change a table only through the functions of VQ_functions.h. (The
 * C++ owner of vqhash.hpp, part of this library, also overwrites a present
 * key's value in its element.)
 */
#ifndef VQ_TYPES_H
#define VQ_TYPES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Every table has exactly this many buckets, fixed for its whole life. */
#define VQ_BUCKET_COUNT 32

/*
 * One stored key. Each element is its own block from malloc(), made by the
 * table. Removal hands it to the list library's JX_drop; VQ_free_table
 * (VQ_table.h) frees the elements still in a table.
 *
 * The two links come first so that an element is itself a node of the list
 * library (JX_functions.h); they belong to that library. A new element is
 * made alone, with both links null. In a chain the first element's JX_prev
 * is null and the last element's JX_next is null.
 *
 * key:   the caller's NUL-terminated key, held by pointer, never copied and
 *        never written through. An overwrite keeps the pointer that the
 *        element was made with.
 * value: the caller's value, held by pointer and handed back unchanged; the
 *        table never looks through it.
 */
typedef struct VQ_hash_element {
    void *JX_next;
    void *JX_prev;
    char *key;
    void *value;
} VQ_hash_element;

/*
 * The table handle: a pointer to an array of VQ_BUCKET_COUNT bucket heads.
 * Head i points at the first element of bucket i's chain, or is null when
 * bucket i is empty. The array is the whole table; there is no header.
 */
typedef VQ_hash_element **VQ_hash_table;

/*
 * The record that a keyed operation shares with its chain visitor during one
 * walk. The operation fills it, passes its address to JX_iterate, and reads
 * it back afterwards.
 *
 * exists: 0 when the walk starts. seek and set put 1 here when an element
 *         holds the key; del puts 1 here when the drop left the chain empty.
 * key:    the key sought.
 * value:  for set, the new value; for seek, null at the start and the value
 *         found at the end; for del, null.
 */
typedef struct iterator_data {
    uint8_t exists;
    char *key;
    void *value;
} iterator_data;

#ifdef __cplusplus
}
#endif

#endif /* VQ_TYPES_H */
