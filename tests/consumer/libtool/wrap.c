/* SPDX-License-Identifier: MIT */
/* A library of the user's that uses the table; app.c calls it and nothing
 * of the table itself. */
#include <stddef.h>

#include <vqhash/VQ_functions.h>

int wrap_check(void);

int wrap_check(void) {
    static char key[] = "alpha";
    static char value[] = "1";
    VQ_hash_table t = VQ_new_table();
    if (t == NULL) {
        return 1;
    }
    VQ_set(t, key, value);
    if (VQ_get(t, key) != value) {
        return 1;
    }
    VQ_del(t, key);
    return VQ_get(t, key) != NULL;
}
