/* SPDX-License-Identifier: MIT */
/* C11 use of VQ_table.h, in a file with a `set` of its own:
 *  - VQ_OMIT_VISITORS keeps the visitors' names out of this file;
 *  - 1000 short-lived tables, filled, partly emptied and freed, leave
 *    nothing on the heap: run under valgrind with every leak kind an error,
 *    and under AddressSanitizer's leak check.
 * Exits non-zero, naming the failed check, on any fault. */
#define VQ_OMIT_VISITORS
#include <stdio.h>
#include <string.h>

#include "VQ_table.h"
#include "support/check.h"

/* Would clash with the visitor `set` if VQ_functions.h declared it. */
static int set(int *slot, int value) {
    int old = *slot;
    *slot = value;
    return old;
}

static int sum_values(char *key, void *value, void *arg) {
    (void)key;
    *(long *)arg += *(int *)value;
    return 0;
}

enum { TABLES = 1000, KEYS = 40 };

int main(void) {
    static char keys[KEYS][8];
    static int values[KEYS];
    for (int i = 0; i < KEYS; ++i) {
        snprintf(keys[i], sizeof keys[i], "k%d", i);
        CHECK(set(&values[i], i) == 0);
    }
    for (int round = 0; round < TABLES; ++round) {
        VQ_hash_table t = VQ_new_table();
        CHECK(t != NULL);
        if (t == NULL) {
            return 1;
        }
        int n = round % (KEYS + 1);
        for (int i = 0; i < n; ++i) {
            VQ_add(t, keys[i], (char *)&values[i]);
        }
        /* Every third key removed again (libjxlist frees those). */
        for (int i = 0; i < n; i += 3) {
            VQ_del(t, keys[i]);
        }
        long sum = 0, want = 0;
        for (int i = 0; i < n; ++i) {
            want += i % 3 == 0 ? 0 : i;
        }
        CHECK(VQ_count(t) == (size_t)(n - (n + 2) / 3));
        CHECK(VQ_foreach(t, sum_values, &sum) == 0 && sum == want);
        VQ_free_table(t);
    }
    VQ_free_table(NULL);
    printf("free_table_test: %d tables freed, %s\n", TABLES, failures == 0 ? "ok" : "FAILED");
    return failures == 0 ? 0 : 1;
}
