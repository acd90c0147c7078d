/* SPDX-License-Identifier: MIT */
/* Keys in heap blocks of exactly their own size, for the checkers that see
 * single bytes: every length 0-40 at every offset 0-15 into its block, the
 * bytes before it zero or not, the key's NUL the block's last byte. Two
 * copies of each key, in blocks of their own, are stored and sought in
 * random operations checked against the obvious model: one value per key
 * text, looked up by linear search. Plain C, so that MemorySanitizer, whose
 * programs need every library built with it, can run it as well as
 * AddressSanitizer and valgrind (--partial-loads-ok=no where the build reads
 * only the key's bytes). Exits non-zero on any wrong answer. */
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "JX_functions.h"
#include "VQ_functions.h"
#include "VQ_table.h"
#include "support/check.h"

enum { kLengths = 41, kOffsets = 16, kKeys = kLengths * kOffsets, kSteps = 60000 };

static uint32_t rng_state = 12345u;
static uint32_t next_random(void) {
    rng_state ^= rng_state << 13;
    rng_state ^= rng_state >> 17;
    rng_state ^= rng_state << 5;
    return rng_state;
}

/* A key of len bytes at offset off of a block of off + len + 1 bytes; the
 * bytes before it are `before`. */
static char *exact_block_key(const char *text, size_t len, size_t off, char before, char **block) {
    *block = malloc(off + len + 1);
    if (*block == NULL) {
        exit(2);
    }
    memset(*block, before, off);
    memcpy(*block + off, text, len + 1);
    return *block + off;
}

int main(void) {
    static char *stored[kKeys], *sought[kKeys], *blocks[2 * kKeys];
    static size_t same_text[kKeys]; /* the first key of the pool with this text */
    static void *model[kKeys];      /* by same_text: the value stored, or null */
    static unsigned char present[kKeys];
    static int values[kKeys];
    char text[kLengths + 1];
    size_t count = 0;
    /* Texts over two letters, so that many keys share a bucket (anagrams)
     * and agree for long runs before they differ. */
    for (size_t i = 0; i < kKeys; ++i) {
        const size_t len = i % kLengths, off = i / kLengths;
        for (size_t j = 0; j < len; ++j) text[j] = (next_random() & 1u) != 0 ? 'a' : 'b';
        text[len] = '\0';
        stored[i] = exact_block_key(text, len, off, (i & 1u) != 0 ? '\0' : 'a', &blocks[2 * i]);
        sought[i] = exact_block_key(text, len, (off + 7u) % kOffsets, (i & 2u) != 0 ? '\0' : 'b', &blocks[2 * i + 1]);
        same_text[i] = i;
        for (size_t k = 0; k < i; ++k) {
            if (strcmp(stored[k], stored[i]) == 0) {
                same_text[i] = k;
                break;
            }
        }
        CHECK(hash_func(stored[i]) == hash_func(sought[i]));
        CHECK(hash_func(stored[i]) >= 0 && hash_func(stored[i]) < VQ_BUCKET_COUNT);
    }
    VQ_hash_table t = VQ_new_table();
    if (t == NULL) {
        return 2;
    }
    for (long step = 0; step < kSteps && failures < 10; ++step) {
        const size_t i = next_random() % kKeys, m = same_text[i];
        char *key = (next_random() & 1u) != 0 ? stored[i] : sought[i];
        switch (next_random() % 4) {
            case 0: /* VQ_set: the model takes the new value */
                count += present[m] == 0;
                present[m] = 1;
                model[m] = &values[i];
                VQ_set(t, key, (char *)&values[i]);
                break;
            case 1: /* VQ_add: only when absent */
                if (present[m] == 0) {
                    present[m] = 1;
                    model[m] = &values[i];
                    ++count;
                }
                VQ_add(t, key, (char *)&values[i]);
                break;
            case 2:
                count -= present[m] != 0;
                present[m] = 0;
                model[m] = NULL;
                VQ_del(t, key);
                break;
            default:
                break;
        }
        CHECK(VQ_get(t, key) == model[m]);
        CHECK(VQ_count(t) == count);
    }
    for (size_t i = 0; i < kKeys; ++i) {
        CHECK(VQ_get(t, sought[i]) == model[same_text[i]]);
    }
    VQ_free_table(t);
    for (size_t i = 0; i < 2 * kKeys; ++i) free(blocks[i]);
    return failures == 0 ? 0 : 1;
}
