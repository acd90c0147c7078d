/* SPDX-License-Identifier: MIT */
/* A program that defines its own seek, set, del and hash_func, and
 * functions named as the library's internal ones, linked with the shared
 * library or with the static archive. The program's calls of those names
 * reach its own functions, while the table's own calls must still reach the
 * table's. If they did not, the counter below would move and every lookup
 * would go wrong; and with the static archive, a name of the library's left
 * global would clash with the program's at link time. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "VQ_functions.h"

static int captured = 0;

int hash_func(char *key) {
    (void)key;
    ++captured;
    return 99; /* out of range: a captured call would index past the table */
}
int seek(void *operand, void *seek_data) {
    (void)operand, (void)seek_data;
    ++captured;
    return 0;
}
int set(void *operand, void *seek_data) {
    (void)operand, (void)seek_data;
    ++captured;
    return 0;
}
int del(void *operand, void *seek_data) {
    (void)operand, (void)seek_data;
    ++captured;
    return 0;
}

/* Named as the library's own internal functions: the visitors' hidden
 * names, and the processor check that long keys consult. */
int vq_local_seek(void *operand, void *seek_data);
int vq_local_set(void *operand, void *seek_data);
int vq_local_del(void *operand, void *seek_data);
int vq_cpu_has_avx2(void);
int vq_local_seek(void *operand, void *seek_data) { return seek(operand, seek_data); }
int vq_local_set(void *operand, void *seek_data) { return set(operand, seek_data); }
int vq_local_del(void *operand, void *seek_data) { return del(operand, seek_data); }
int vq_cpu_has_avx2(void) {
    ++captured;
    return 0;
}

int main(void) {
    VQ_hash_table t = VQ_new_table();
    if (t == NULL) {
        return 1;
    }
    char ab[] = "ab", ba[] = "ba", ab2[] = "ab";
    int one = 1, two = 2, three = 3;
    VQ_set(t, ab, (char *)&one);
    VQ_set(t, ba, (char *)&two);
    VQ_set(t, ab2, (char *)&three); /* overwrite: needs the table's set */
    VQ_add(t, ab2, (char *)&one);   /* present: needs the table's seek */
    int ok = VQ_get(t, ab) == &three && VQ_get(t, ba) == &two && t[3] != NULL;
    VQ_del(t, ab); /* needs the table's del */
    ok = ok && VQ_get(t, ab) == NULL && VQ_get(t, ba) == &two;
    VQ_del(t, ba);
    ok = ok && t[3] == NULL;
    /* A key long enough for the hash to ask about the processor. */
    static char long_key[1024];
    memset(long_key, 'x', sizeof long_key - 1);
    VQ_set(t, long_key, (char *)&one);
    ok = ok && VQ_get(t, long_key) == &one;
    VQ_del(t, long_key);
    if (!ok || captured != 0) {
        fprintf(stderr, "interposition: ok=%d, captured calls=%d\n", ok, captured);
        return 1;
    }
    /* The program's own functions, called by name, are the ones that run. */
    int dummy = 0;
    char key[] = "k";
    seek(&dummy, &dummy);
    set(&dummy, &dummy);
    del(&dummy, &dummy);
    vq_local_seek(&dummy, &dummy);
    vq_local_set(&dummy, &dummy);
    vq_local_del(&dummy, &dummy);
    if (hash_func(key) != 99 || vq_cpu_has_avx2() != 0 || captured != 8) {
        fprintf(stderr, "interposition: the program's own functions were not called (%d calls)\n", captured);
        return 1;
    }
    printf("interposition: the table and the program each kept their own functions\n");
    free(t);
    return 0;
}
