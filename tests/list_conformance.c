/* SPDX-License-Identifier: MIT */
/*
 * list_conformance.c - checks a list library against what the vqhash table
 * relies on. Build it with your library and run it, ideally under valgrind
 * or AddressSanitizer as well:
 *
 *   cc -std=c11 list_conformance.c your_list.c $(pkg-config --cflags vqhash) -o list_conformance
 *   ./list_conformance && valgrind --error-exitcode=1 ./list_conformance
 *
 * or, to check libjxlist itself:
 *   cc -std=c11 list_conformance.c -o list_conformance $(pkg-config --cflags --libs jxlist)
 *
 * It needs only JX_iterate and JX_drop (declared in JX_functions.h). Nodes
 * are malloc() blocks whose first two fields are JX_next and JX_prev; the
 * drop may free them, so no node is touched after it has been dropped.
 * Prints "N passed, M failed" and exits non-zero on any failure.
 */
#include <stdio.h>
#include <stdlib.h>

#include <vqhash/JX_functions.h>

struct node {
    void *JX_next;
    void *JX_prev;
    int id;
};

static int passed = 0, failed = 0;

static void check(int ok, const char *what) {
    if (ok) {
        ++passed;
    } else {
        ++failed;
        fprintf(stderr, "FAILED: %s\n", what);
    }
}

/* A chain of n nodes with ids 0..n-1, linked as the table links them. */
static struct node *chain(struct node **nodes, int n) {
    for (int i = 0; i < n; ++i) {
        nodes[i] = malloc(sizeof **nodes);
        if (nodes[i] == NULL) {
            exit(2);
        }
        nodes[i]->id = i;
        nodes[i]->JX_prev = i > 0 ? nodes[i - 1] : NULL;
        nodes[i]->JX_next = NULL;
        if (i > 0) {
            nodes[i - 1]->JX_next = nodes[i];
        }
    }
    return nodes[0];
}

/* Forward and back links agree, the first node has no back link, and the
 * ids read in order are those expected. */
static int sound(struct node *head, const int *ids, int n) {
    struct node *prev = NULL;
    int i = 0;
    for (struct node *x = head; x != NULL; x = x->JX_next, ++i) {
        if (i >= n || x->id != ids[i] || x->JX_prev != prev) {
            return 0;
        }
        prev = x;
    }
    return i == n;
}

struct walk {
    int visited[16];
    int count;
    int stop_at;  /* answer -1 at this id, else 0 */
    int drop_at;  /* drop the node with this id when visited */
    int drop_all; /* drop every node visited */
    int drop_answer;
    void *expected_data;
    int data_ok;
};

static int visitor(void *node, void *data) {
    struct walk *w = data;
    struct node *x = node;
    int id = x->id;
    w->data_ok = w->data_ok && data == w->expected_data;
    if (w->count < 16) {
        w->visited[w->count++] = id;
    }
    if (w->drop_all || id == w->drop_at) {
        w->drop_answer = JX_drop(node); /* x may be freed now */
    }
    return id == w->stop_at ? -1 : 0;
}

static struct walk new_walk(void) {
    struct walk w = {{0}, 0, -1, -1, 0, 0, NULL, 1};
    return w;
}

static void release(struct node *head) {
    while (head != NULL) {
        struct node *next = head->JX_next;
        free(head);
        head = next;
    }
}

int main(void) {
    struct node *n[8];

    { /* a null list visits nothing */
        struct walk w = new_walk();
        w.expected_data = &w;
        JX_iterate(NULL, &w, visitor);
        check(w.count == 0, "a null list visits nothing");
    }
    { /* the walk reaches every node, in order, with data unchanged */
        struct walk w = new_walk();
        w.expected_data = &w;
        struct node *head = chain(n, 5);
        JX_iterate(head, &w, visitor);
        int in_order = w.count == 5;
        for (int i = 0; i < w.count && in_order; ++i) {
            in_order = w.visited[i] == i;
        }
        check(in_order, "the walk visits every node in chain order");
        check(w.data_ok, "the walk passes data through unchanged");
        release(head);
    }
    { /* the walk starts at the node given */
        struct walk w = new_walk();
        struct node *head = chain(n, 4);
        w.expected_data = &w;
        JX_iterate(n[2], &w, visitor);
        check(w.count == 2 && w.visited[0] == 2 && w.visited[1] == 3, "the walk starts at the node given");
        release(head);
    }
    { /* every node up to the first -1 is visited */
        struct walk w = new_walk();
        w.expected_data = &w;
        w.stop_at = 2;
        struct node *head = chain(n, 5);
        JX_iterate(head, &w, visitor);
        check(w.count >= 3 && w.visited[2] == 2, "nodes up to a -1 answer are all visited");
        release(head);
    }
    { /* dropping a lone node answers -1 */
        struct node *head = chain(n, 1);
        check(JX_drop(head) == -1, "dropping the only node answers -1");
        /* head may be freed by the drop: not touched again (leaked otherwise) */
    }
    { /* dropping a node of a longer chain does not answer -1, and mends it */
        static const int rest[3][2] = {{1, 2}, {0, 2}, {0, 1}};
        static const char *what[3] = {"head", "middle", "tail"};
        for (int victim = 0; victim < 3; ++victim) {
            struct node *head = chain(n, 3);
            struct node *first = victim == 0 ? n[1] : n[0];
            int answer = JX_drop(n[victim]);
            char msg[96];
            snprintf(msg, sizeof msg, "dropping the %s of three does not answer -1", what[victim]);
            check(answer != -1, msg);
            snprintf(msg, sizeof msg, "dropping the %s of three leaves a sound chain", what[victim]);
            check(sound(first, rest[victim], 2), msg);
            (void)head;
            release(first);
        }
    }
    { /* a visitor may drop the node it was called with */
        struct walk w = new_walk();
        w.expected_data = &w;
        w.drop_at = 1;
        struct node *head = chain(n, 3);
        JX_iterate(head, &w, visitor);
        static const int rest[2] = {0, 2};
        check(w.count == 3, "the walk goes on past a node its visitor dropped");
        check(sound(head, rest, 2), "a drop during the walk leaves a sound chain");
        release(head);
    }
    { /* ... even every node, one after another */
        struct walk w = new_walk();
        w.expected_data = &w;
        w.drop_all = 1;
        struct node *head = chain(n, 4);
        JX_iterate(head, &w, visitor);
        check(w.count == 4, "the walk reaches every node while each is dropped in turn");
        check(w.drop_answer == -1, "the last of the drops, of a lone node, answers -1");
    }
    { /* a visitor that drops its node and answers -1, as del does */
        struct walk w = new_walk();
        w.expected_data = &w;
        w.drop_at = 0;
        w.stop_at = 0;
        struct node *head = chain(n, 2);
        JX_iterate(head, &w, visitor);
        static const int rest[1] = {1};
        check(w.visited[0] == 0 && w.drop_answer != -1, "drop-and-match on the head of two");
        check(sound(n[1], rest, 1), "the second node leads a sound chain after its head went");
        release(n[1]);
    }
    printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
