// SPDX-License-Identifier: MIT
#include "alt_list.hpp"

#include <climits>
#include <cstdint>
#include <cstdlib>

#include "JX_functions.h"
#include "list_variant.hpp"

namespace {

struct node {
    node *JX_next;
    node *JX_prev;
};

alt_list::Counters g_counters;
// Never destroyed, so that dropped nodes stay reachable for leak checkers
// until the program has ended.
std::vector<void *> &g_dropped = *new std::vector<void *>;

}  // namespace

namespace alt_list {

Counters &counters() { return g_counters; }
void reset_counters() { g_counters = Counters{}; }
const std::vector<void *> &dropped() { return g_dropped; }
void *poison() { return reinterpret_cast<void *>(static_cast<uintptr_t>(0xdead00000000dead)); }

}  // namespace alt_list

namespace vqtest {

#ifdef ALT_LIST_NEGATIVE_ANSWERS
const char *list_variant_name() { return "alt_list (negative drop answers)"; }
#else
const char *list_variant_name() { return "alt_list"; }
#endif
bool list_drop_frees() { return false; }
void release_dropped_nodes() {
    for (void *n : g_dropped) {
        free(n);
    }
    g_dropped.clear();
}

}  // namespace vqtest

extern "C" void JX_iterate(void *list, void *data, JX_visitor visitor) {
    ++g_counters.iterate_calls;
    if (list == nullptr) {
        ++g_counters.null_walks;
    }
    for (node *n = static_cast<node *>(list); n != nullptr;) {
        node *next = n->JX_next;
        ++g_counters.visits;
        (void)visitor(n, data);  // goes on whatever the answer
        n = next;
    }
}

extern "C" int JX_drop(void *target_node) {
    ++g_counters.drops;
    node *n = static_cast<node *>(target_node);
    node *next = n->JX_next;
    node *prev = n->JX_prev;
    int answer = -1;
    if (prev != nullptr) {
        prev->JX_next = next;
    }
    if (next != nullptr) {
        next->JX_prev = prev;
    }
    // Head, middle, tail of a longer chain. Built with
    // ALT_LIST_NEGATIVE_ANSWERS, all three answers are negative, which the
    // contract allows: only -1 says the chain is now empty.
#ifdef ALT_LIST_NEGATIVE_ANSWERS
    constexpr int kHead = -2, kMiddle = -3, kTail = INT_MIN;
#else
    constexpr int kHead = 1, kMiddle = 2, kTail = 3;
#endif
    if (prev == nullptr && next != nullptr) {
        answer = kHead;
    } else if (prev != nullptr && next != nullptr) {
        answer = kMiddle;
    } else if (prev != nullptr) {
        answer = kTail;
    }
    n->JX_next = static_cast<node *>(alt_list::poison());
    n->JX_prev = static_cast<node *>(alt_list::poison());
    g_dropped.push_back(n);
    return answer;
}
