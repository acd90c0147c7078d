/* SPDX-License-Identifier: MIT */
/* A C program that brings its own list operations and links vqhash alone:
 *   cc -std=c11 own_list.c -o own_list $(pkg-config --cflags --libs vqhash) */
#include <stdio.h>
#include <stdlib.h>

#include <vqhash/JX_functions.h>
#include <vqhash/VQ_functions.h>

struct node {
    struct node *JX_next;
    struct node *JX_prev;
};

static int drops = 0;

void JX_iterate(void *list, void *data, JX_visitor visitor) {
    for (struct node *n = list; n != NULL;) {
        struct node *next = n->JX_next; /* read first: the visitor may drop n */
        if (visitor(n, data) == -1) {
            return;
        }
        n = next;
    }
}

int JX_drop(void *node) {
    struct node *n = node;
    int alone = n->JX_next == NULL && n->JX_prev == NULL;
    if (n->JX_prev != NULL) n->JX_prev->JX_next = n->JX_next;
    if (n->JX_next != NULL) n->JX_next->JX_prev = n->JX_prev;
    free(n);
    ++drops;
    return alone ? -1 : 1;
}

int main(void) {
    VQ_hash_table t = VQ_new_table();
    char ab[] = "ab", ba[] = "ba";
    if (t == NULL) {
        return 1;
    }
    VQ_add(t, ab, ab);
    VQ_add(t, ba, ba); /* same bucket as ab */
    VQ_del(t, ab);
    int ok = VQ_get(t, "ab") == NULL && VQ_get(t, "ba") == ba;
    VQ_del(t, ba);
    ok = ok && t[3] == NULL && drops == 2;
    printf("own-list consumer: %s\n", ok ? "ok" : "FAILED");
    return ok ? 0 : 1;
}
