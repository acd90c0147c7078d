/* SPDX-License-Identifier: MIT */
/* The public headers compile as C11 and the table works from C. Exits
 * non-zero, naming the failed check, on any fault. */
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "JX_functions.h"
#include "VQ_functions.h"
#include "VQ_types.h"
#include "VQ_version.h"
#include "support/check.h"

/* The version macros agree with each other. */
#define VQ_STR2(x) #x
#define VQ_STR(x) VQ_STR2(x)
_Static_assert(VQ_VERSION_NUMBER == VQ_VERSION_MAJOR * 10000 + VQ_VERSION_MINOR * 100 + VQ_VERSION_PATCH,
               "version number");

/* The record layouts are ABI: the links first, then key and value; the
 * flag an unsigned 8-bit integer followed by two pointers. */
#define P sizeof(void *)
_Static_assert(sizeof(VQ_hash_element) == 4 * P, "element size");
_Static_assert(offsetof(VQ_hash_element, JX_next) == 0, "JX_next offset");
_Static_assert(offsetof(VQ_hash_element, JX_prev) == P, "JX_prev offset");
_Static_assert(offsetof(VQ_hash_element, key) == 2 * P, "key offset");
_Static_assert(offsetof(VQ_hash_element, value) == 3 * P, "value offset");
_Static_assert(sizeof(iterator_data) == 3 * P, "record size");
_Static_assert(offsetof(iterator_data, exists) == 0, "exists offset");
_Static_assert(offsetof(iterator_data, key) == P, "record key offset");
_Static_assert(offsetof(iterator_data, value) == 2 * P, "record value offset");
_Static_assert(_Generic(((iterator_data *)0)->exists, uint8_t : 1, default : 0), "exists is uint8_t");
_Static_assert(sizeof(((iterator_data *)0)->exists) == 1, "exists is one byte");
_Static_assert(_Generic(((VQ_hash_element *)0)->key, char * : 1, default : 0), "key is char *");
_Static_assert(_Generic(((VQ_hash_element *)0)->JX_next, void * : 1, default : 0), "JX_next is void *");
_Static_assert(_Generic(((VQ_hash_element *)0)->value, void * : 1, default : 0), "value is void *");
_Static_assert(_Generic((VQ_hash_table)0, VQ_hash_element ** : 1, default : 0), "handle type");
#undef P

int main(void) {
    VQ_hash_table t = VQ_new_table();
    CHECK(t != NULL);
    if (t == NULL) {
        return 1;
    }
    char alpha[] = "alpha", ab[] = "ab", ba[] = "ba", probe[] = "alpha";
    int one = 1, two = 2;

    CHECK(hash_func(alpha) == 6);
    CHECK(VQ_get(t, alpha) == NULL);
    VQ_set(t, alpha, (char *)&one);
    CHECK(VQ_get(t, probe) == &one);
    VQ_add(t, probe, (char *)&two);
    CHECK(VQ_get(t, alpha) == &one);
    VQ_set(t, probe, (char *)&two);
    CHECK(VQ_get(t, alpha) == &two);
    CHECK(t[6]->key == alpha);

    VQ_add(t, ab, ab);
    VQ_add(t, ba, ba);
    CHECK(VQ_get(t, ab) == ab && VQ_get(t, ba) == ba);
    VQ_del(t, ab);
    CHECK(VQ_get(t, ab) == NULL && VQ_get(t, ba) == ba);
    VQ_del(t, ba);
    CHECK(t[3] == NULL);
    VQ_del(t, alpha);
    for (int i = 0; i < VQ_BUCKET_COUNT; ++i) {
        CHECK(t[i] == NULL);
    }

    /* Keys in blocks of exactly their size, at every length to a few hash
     * blocks: under memcheck the bytes past the NUL are not even allocated,
     * so a hash that let them decide anything would be reported. */
    for (size_t len = 0; len < 300; ++len) {
        char *k = malloc(len + 1);
        CHECK(k != NULL);
        if (k == NULL) {
            break;
        }
        long sum = 0;
        for (size_t i = 0; i < len; ++i) {
            k[i] = (char)(1 + (i * 37 + len) % 255);
            sum += (signed char)k[i];
        }
        k[len] = '\0';
        CHECK(hash_func(k) == (int)(((sum % 32) + 32) % 32));
        free(k);
    }

    iterator_data d = {0, probe, NULL};
    VQ_hash_element e = {NULL, NULL, alpha, &one};
    CHECK(seek(&e, &d) == -1 && d.exists == 1 && d.value == &one);

    /* The numbers, then "-dev" exactly where the tree is no release. */
    const char *numbers = VQ_STR(VQ_VERSION_MAJOR) "." VQ_STR(VQ_VERSION_MINOR) "." VQ_STR(VQ_VERSION_PATCH);
    CHECK(strncmp(VQ_VERSION_STRING, numbers, strlen(numbers)) == 0);
    const char *version = VQ_VERSION_STRING;
    CHECK(strcmp(version + strlen(numbers), VQ_VERSION_IS_RELEASE ? "" : "-dev") == 0);

    free(t);
    if (failures == 0) {
        printf("c11 table test: all checks passed\n");
    }
    return failures == 0 ? 0 : 1;
}
