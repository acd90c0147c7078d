/* SPDX-License-Identifier: MIT */
/* A small program for the gdb printers' test: it fills a table and stops in
 * vq_gdb_stop, where the test prints the table and an element. Built with
 * debug information and no optimisation:
 *   cc -g -O0 gdb_demo.c $(pkg-config --cflags --libs vqhash jxlist) */
#define _DEFAULT_SOURCE /* MAP_ANONYMOUS */
#include <sys/mman.h>
#include <unistd.h>
#include <vqhash/VQ_table.h>

/* The test sets its breakpoint here. */
void vq_gdb_stop(VQ_hash_table table, VQ_hash_element *element);
void vq_gdb_stop(VQ_hash_table table, VQ_hash_element *element) {
    (void)table;
    (void)element;
}

/* The second stop: tables the printer must show without trusting them. */
void vq_gdb_odd(VQ_hash_table bad_key, VQ_hash_table unreadable, VQ_hash_element **plain, VQ_hash_table loop,
                VQ_hash_table many, VQ_hash_table at_page_end);
void vq_gdb_odd(VQ_hash_table bad_key, VQ_hash_table unreadable, VQ_hash_element **plain, VQ_hash_table loop,
                VQ_hash_table many, VQ_hash_table at_page_end) {
    (void)bad_key;
    (void)unreadable;
    (void)plain;
    (void)loop;
    (void)many;
    (void)at_page_end;
}

/* The third stop: chains that join, an element that cannot be read, a key
 * of exactly the printers' cap, bytes that need escapes, and a chain of
 * exactly the printers' element cap whose last link cannot be read. */
void vq_gdb_more(VQ_hash_table joined, VQ_hash_table broken, VQ_hash_table at_cap, VQ_hash_table escapes,
                 VQ_hash_table full_torn);
void vq_gdb_more(VQ_hash_table joined, VQ_hash_table broken, VQ_hash_table at_cap, VQ_hash_table escapes,
                 VQ_hash_table full_torn) {
    (void)full_torn;
    (void)joined;
    (void)broken;
    (void)at_cap;
    (void)escapes;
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
    /* alpha -> ab -> ba -> back to ab. */
    static VQ_hash_element looped[3] = {
        {&looped[1], NULL, alpha, NULL}, {&looped[2], NULL, ab, NULL}, {&looped[1], NULL, ba, NULL}};
    static VQ_hash_element *loop_table[VQ_BUCKET_COUNT];
    bad_table[5] = &bad;
    loop_table[6] = &looped[0];
    /* A chain of 5000 elements, more than the printers read. */
    static VQ_hash_element chain[5000];
    static VQ_hash_element *many_table[VQ_BUCKET_COUNT];
    for (size_t i = 0; i < sizeof chain / sizeof *chain; ++i) {
        chain[i] = (VQ_hash_element){i + 1 < sizeof chain / sizeof *chain ? &chain[i + 1] : NULL, NULL, alpha, NULL};
    }
    many_table[6] = &chain[0];
    /* A key whose NUL is the last byte before an unmapped page. */
    const size_t page = (size_t)sysconf(_SC_PAGESIZE);
    char *pages = mmap(NULL, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED || mprotect(pages + page, page, PROT_NONE) != 0) {
        return 1;
    }
    char *edge = pages + page - 4;
    edge[0] = 'e', edge[1] = 'n', edge[2] = 'd', edge[3] = '\0';
    VQ_hash_table edge_table = VQ_new_table();
    if (edge_table == NULL) {
        return 1;
    }
    VQ_set(edge_table, edge, NULL);
    vq_gdb_odd(bad_table, (VQ_hash_table)8, t, loop_table, many_table, edge_table);

    /* Bucket 3: ab -> ba; bucket 4: ca -> the same ba. */
    static char ca[] = "ca";
    static VQ_hash_element shared[3] = {
        {&shared[1], NULL, ab, NULL}, {NULL, &shared[0], ba, NULL}, {&shared[1], NULL, ca, NULL}};
    static VQ_hash_element *joined_table[VQ_BUCKET_COUNT];
    joined_table[3] = &shared[0];
    joined_table[4] = &shared[2];
    /* Bucket 2: x -> an element at an address that cannot be read; bucket 9: y. */
    static char x[] = "x", y[] = "y";
    static VQ_hash_element torn[2] = {{(VQ_hash_element *)16, NULL, x, NULL}, {NULL, NULL, y, NULL}};
    static VQ_hash_element *broken_table[VQ_BUCKET_COUNT];
    broken_table[2] = &torn[0];
    broken_table[9] = &torn[1];
    /* Exactly 1024 bytes, the printers' cap: shown whole. */
    static char at_cap[1025];
    for (size_t i = 0; i + 1 < sizeof at_cap; ++i) {
        at_cap[i] = 'c';
    }
    /* 01 a b 7f 0: escapes that a following letter or digit must not
     * extend; then ??=, which a C compiler with trigraphs would read as #. */
    static char escaped[] = "\001ab\1770?\?=";
    VQ_hash_table cap_table = VQ_new_table();
    VQ_hash_table escape_table = VQ_new_table();
    if (cap_table == NULL || escape_table == NULL) {
        return 1;
    }
    VQ_set(cap_table, at_cap, NULL);
    VQ_set(escape_table, escaped, NULL);
    /* 2048 elements in bucket 0 (the empty key), the last linked to an
     * address that cannot be read. */
    enum { ELEMENT_CAP = 2048 };
    static char empty_key[] = "";
    static VQ_hash_element full[ELEMENT_CAP];
    for (size_t i = 0; i < ELEMENT_CAP; ++i) {
        full[i].JX_next = i + 1 < ELEMENT_CAP ? (void *)&full[i + 1] : (void *)16;
        full[i].key = empty_key;
    }
    static VQ_hash_element *full_torn_table[VQ_BUCKET_COUNT];
    full_torn_table[0] = &full[0];
    vq_gdb_more(joined_table, broken_table, cap_table, escape_table, full_torn_table);
    VQ_free_table(cap_table);
    VQ_free_table(escape_table);
    VQ_free_table(edge_table);
    VQ_free_table(t);
    VQ_free_table(one_key);
    VQ_free_table(empty);
    return 0;
}
