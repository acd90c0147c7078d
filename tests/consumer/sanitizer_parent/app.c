/* SPDX-License-Identifier: MIT */
/* A C program of a sanitized parent project: every operation, a short and
 * a long key (both parts of the hash), and the table freed, so that the
 * leak check has nothing to report. */
#include <stdio.h>
#include <string.h>

#include <vqhash/VQ_table.h>

int main(void) {
    VQ_hash_table t = VQ_new_table();
    if (t == NULL) {
        return 1;
    }
    static char shorter[] = "alpha", longer[300];
    memset(longer, 'k', sizeof longer - 1);
    int one = 1, two = 2;
    VQ_set(t, shorter, (char *)&one);
    VQ_add(t, longer, (char *)&two);
    VQ_set(t, longer, (char *)&one);
    int ok = VQ_get(t, shorter) == &one && VQ_get(t, longer) == &one && VQ_count(t) == 2;
    VQ_del(t, shorter);
    ok = ok && VQ_get(t, shorter) == NULL;
    VQ_free_table(t);
    printf("sanitized parent: %s\n", ok ? "ok" : "wrong answers");
    return ok ? 0 : 1;
}
