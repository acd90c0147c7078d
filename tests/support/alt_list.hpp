// SPDX-License-Identifier: MIT
// A second list library that keeps the contract the table relies on, and no
// more, while differing from libjxlist wherever the contract leaves room:
//  - its walk goes on after a visitor answers -1;
//  - its drop answers 1, 2 or 3 (head, middle, tail of a longer chain), or
//    with ALT_LIST_NEGATIVE_ANSWERS -2, -3 and INT_MIN, and -1 only for a
//    node that was alone;
//  - its drop frees nothing: it poisons the dropped node's links, so that a
//    table that reads through them afterwards crashes, and keeps the node
//    until release_dropped_nodes().
// It counts its calls so that tests can see which walks the table makes.
#pragma once

#include <cstddef>
#include <vector>

namespace alt_list {

struct Counters {
    size_t iterate_calls = 0;
    size_t null_walks = 0;  // iterate calls with a null list
    size_t visits = 0;
    size_t drops = 0;
};

Counters &counters();
void reset_counters();

// Nodes dropped and not yet released, oldest first.
const std::vector<void *> &dropped();

// The value a dropped node's links are set to.
void *poison();

}  // namespace alt_list
