/* SPDX-License-Identifier: MIT */
/* A small program for the gdb printers' test: it fills a table and stops in
 * vq_gdb_stop, where the test prints the table and an element. Built with
 * debug information and no optimisation:
 *   cc -g -O0 gdb_demo.c $(pkg-config --cflags --libs vqhash jxlist) */
#include <VQ_table.h>

/* The test sets its breakpoint here. */
void vq_gdb_stop(VQ_hash_table table, VQ_hash_element *element);
void vq_gdb_stop(VQ_hash_table table, VQ_hash_element *element) {
    (void)table;
    (void)element;
}

/* At file scope, so that gdb names them plainly whatever the compiler. */
static char alpha[] = "alpha", ab[] = "ab", ba[] = "ba";
static int one = 1, two = 2, three = 3;

int main(void) {
    VQ_hash_table t = VQ_new_table();
    if (t == NULL) {
        return 1;
    }
    VQ_set(t, alpha, (char *)&one); /* bucket 6 */
    VQ_set(t, ab, (char *)&two);    /* bucket 3 */
    VQ_set(t, ba, (char *)&three);  /* bucket 3, now its head */
    vq_gdb_stop(t, t[3]);
    static char odd[] = "q\"\xff"; /* a quote and a byte past ASCII: bucket 18 */
    VQ_hash_table one_key = VQ_new_table();
    VQ_hash_table empty = VQ_new_table();
    if (one_key == NULL || empty == NULL) {
        return 1;
    }
    VQ_set(one_key, odd, NULL);
    vq_gdb_stop(one_key, NULL);
    vq_gdb_stop(empty, NULL);
    VQ_free_table(t);
    VQ_free_table(one_key);
    VQ_free_table(empty);
    return 0;
}
