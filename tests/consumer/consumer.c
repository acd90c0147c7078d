/* SPDX-License-Identifier: MIT */
/* A C program that takes the installed library through pkg-config:
 *   cc consumer.c $(pkg-config --cflags --libs vqhash jxlist) */
#include <stdio.h>

#include <vqhash/VQ_functions.h>
#include <vqhash/VQ_version.h>

int main(void) {
    VQ_hash_table t = VQ_new_table();
    char key[] = "installed";
    int v = 7;
    if (t == NULL) {
        return 1;
    }
    VQ_set(t, key, (char *)&v);
    int ok = VQ_get(t, "installed") == &v;
    VQ_del(t, key);
    ok = ok && VQ_get(t, key) == NULL;
    printf("pkg-config consumer (vqhash %s): %s\n", VQ_VERSION_STRING, ok ? "ok" : "FAILED");
    return ok ? 0 : 1;
}
