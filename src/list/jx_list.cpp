// SPDX-License-Identifier: MIT
// libjxlist: the smallest doubly-linked list library that the vqhash table
// can use. A node is any record whose first two fields are JX_next and
// JX_prev; nothing else of it is touched.
//
// Built without the C++ runtime, like libvqhash: its only needed library is
// the C library (for free).

#include <stdlib.h>

#include "JX_functions.h"

namespace {

struct jx_node {
    jx_node *JX_next;
    jx_node *JX_prev;
};

}  // namespace

extern "C" {

void JX_iterate(void *list, void *data, JX_visitor visitor) {
    // The next link is read before the visit, so a visitor may drop (and so
    // free) the node it is handed. The walk stops at the first match.
    jx_node *n = static_cast<jx_node *>(list);
    while (n != nullptr) {
        jx_node *next = n->JX_next;
        if (visitor(n, data) == -1) {
            return;
        }
        n = next;
    }
}

int JX_drop(void *node) {
    jx_node *n = static_cast<jx_node *>(node);
    jx_node *next = n->JX_next;
    jx_node *prev = n->JX_prev;
    free(n);
    if (next == nullptr && prev == nullptr) {
        return -1;  // it was alone: the chain is now empty
    }
    if (prev != nullptr) {
        prev->JX_next = next;
    }
    if (next != nullptr) {
        next->JX_prev = prev;
    }
    return 0;
}

}  // extern "C"
