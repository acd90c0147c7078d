/* SPDX-License-Identifier: MIT */
/* A small program for the gdb printers' test: it fills a table and stops in
 * vq_gdb_stop, where the test prints the table and an element. Built with
 * debug information and no optimisation:
 *   cc -g -O0 gdb_demo.c $(pkg-config --cflags --libs vqhash jxlist) */
#include <vqhash/VQ_table.h>

/* The test sets its breakpoint here. */
void vq_gdb_stop(VQ_hash_table table, VQ_hash_element *element);
void vq_gdb_stop(VQ_hash_table table, VQ_hash_element *element) {
    (void)table;
    (void)element;
}

/* The second stop: tables the printer must show without trusting them. */
void vq_gdb_odd(VQ_hash_table bad_key, VQ_hash_table unreadable, VQ_hash_element **plain, VQ_hash_table loop);
void vq_gdb_odd(VQ_hash_table bad_key, VQ_hash_table unreadable, VQ_hash_element **plain, VQ_hash_table loop) {
    (void)bad_key;
    (void)unreadable;
    (void)plain;
    (void)loop;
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
    static char odd[] = "q\"\\\x7f\xff"; /* a quote, a backslash, DEL and 0xff: bucket 13 */
    static char last[] = "\xff";         /* bucket 31 */
    static char long_key[1100];
    VQ_hash_table one_key = VQ_new_table();
    VQ_hash_table empty = VQ_new_table();
    if (one_key == NULL || empty == NULL) {
        return 1;
    }
    VQ_set(one_key, odd, NULL);
    vq_gdb_stop(one_key, NULL);
    vq_gdb_stop(empty, NULL);
    for (size_t i = 0; i + 1 < sizeof long_key; ++i) {
        long_key[i] = 'k';
    }
    VQ_set(empty, last, NULL);
    VQ_set(empty, long_key, NULL);
    vq_gdb_stop(empty, NULL);

    /* Made by hand, never passed to the library: a key at an address that
     * cannot be read, a handle that cannot be read, a plain pointer of the
     * handle's type, and a chain that loops back on itself. */
    static VQ_hash_element bad = {NULL, NULL, (char *)8, NULL};
    static VQ_hash_element *bad_table[VQ_BUCKET_COUNT];
    static VQ_hash_element looped = {&looped, NULL, alpha, NULL};
    static VQ_hash_element *loop_table[VQ_BUCKET_COUNT];
    bad_table[5] = &bad;
    loop_table[6] = &looped;
    vq_gdb_odd(bad_table, (VQ_hash_table)8, t, loop_table);
    VQ_free_table(t);
    VQ_free_table(one_key);
    VQ_free_table(empty);
    return 0;
}
