/* SPDX-License-Identifier: MIT */
/* libjxlist's own documented answers, beyond the contract every list
 * library keeps (list_conformance.c): its walk stops at the first visitor
 * that answers -1, and at no other answer, and its drop answers 0 for a node that had neighbours
 * (-1 for one that was alone). A walk that went on would still give the
 * table right answers, but every hit would cost the whole chain. */
#include <stdlib.h>

#include "JX_functions.h"
#include "support/check.h"

struct node {
    struct node *JX_next;
    struct node *JX_prev;
    int id;
};

static int visits;

/* Answers the id-th of 1, -2, 0, -1: only the last may end a walk. */
static int others(void *node, void *data) {
    static const int answers[] = {1, -2, 0, -1};
    (void)data;
    ++visits;
    return answers[((struct node *)node)->id];
}

/* Answers -1 on every node whose id is at least *data. */
static int from(void *node, void *data) {
    ++visits;
    return ((struct node *)node)->id >= *(int *)data ? -1 : 0;
}

int main(void) {
    struct node *n[4];
    for (int i = 0; i < 4; ++i) {
        n[i] = malloc(sizeof *n[i]);
        if (n[i] == NULL) {
            return 2;
        }
        n[i]->id = i;
    }
    for (int i = 0; i < 4; ++i) {
        n[i]->JX_prev = i > 0 ? n[i - 1] : NULL;
        n[i]->JX_next = i < 3 ? n[i + 1] : NULL;
    }
    /* Nodes 1, 2 and 3 would all answer -1: only node 1 is visited after 0. */
    int stop = 1;
    visits = 0;
    JX_iterate(n[0], &stop, from);
    CHECK(visits == 2);
    /* Answers 1 and -2 are not -1: the walk goes on past them, to the end. */
    visits = 0;
    JX_iterate(n[0], NULL, others);
    CHECK(visits == 4);
    /* Middle, then head, of a longer chain: 0. The last one left: -1. */
    CHECK(JX_drop(n[2]) == 0);
    CHECK(n[1]->JX_next == n[3] && n[3]->JX_prev == n[1]);
    CHECK(JX_drop(n[0]) == 0);
    CHECK(n[1]->JX_prev == NULL);
    CHECK(JX_drop(n[3]) == 0);
    CHECK(n[1]->JX_next == NULL);
    CHECK(JX_drop(n[1]) == -1);
    return failures == 0 ? 0 : 1;
}
