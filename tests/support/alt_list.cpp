#include "alt_list.hpp"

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

const char *list_variant_name() { return "alt_list"; }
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
    if (prev == nullptr && next != nullptr) {
        answer = 1;
    } else if (prev != nullptr && next != nullptr) {
        answer = 2;
    } else if (prev != nullptr) {
        answer = 3;
    }
    n->JX_next = static_cast<node *>(alt_list::poison());
    n->JX_prev = static_cast<node *>(alt_list::poison());
    g_dropped.push_back(n);
    return answer;
}
