/* SPDX-License-Identifier: MIT */
/* A C program that brings its own list operations and links vqhash alone:
 *   cc -std=c11 own_list.c -o own_list $(pkg-config --cflags --libs vqhash)
 * or, with OWN_LIST_DLOPEN defined, links no library of ours and loads
 * libvqhash.so.1 with dlopen; it must then export its list operations for
 * libvqhash to find them:
 *   cc -std=c11 -DOWN_LIST_DLOPEN -rdynamic own_list.c -o own_list $(pkg-config --cflags vqhash) -ldl */
#include <stdio.h>
#include <stdlib.h>

#include <vqhash/JX_functions.h>
#include <vqhash/VQ_functions.h>

#ifdef OWN_LIST_DLOPEN
#include <dlfcn.h>
/* The table's functions, looked up in the library loaded at run time. */
static VQ_hash_table (*dl_new_table)(void);
static void (*dl_add)(VQ_hash_table, char *, char *);
static void *(*dl_get)(VQ_hash_table, char *);
static void (*dl_del)(VQ_hash_table, char *);
#define VQ_new_table dl_new_table
#define VQ_add dl_add
#define VQ_get dl_get
#define VQ_del dl_del
/* dlsym answers an object pointer; POSIX guarantees it converts. */
#define LOOKUP(var, name) (*(void **)(&var) = dlsym(lib, name))
static int load(void) {
    void *lib = dlopen("libvqhash.so.1", RTLD_NOW);
    if (lib == NULL) {
        fprintf(stderr, "dlopen: %s\n", dlerror());
        return 0;
    }
    return LOOKUP(dl_new_table, "VQ_new_table") && LOOKUP(dl_add, "VQ_add") && LOOKUP(dl_get, "VQ_get") &&
           LOOKUP(dl_del, "VQ_del");
}
#else
static int load(void) { return 1; }
#endif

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
    if (!load()) {
        return 1;
    }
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
