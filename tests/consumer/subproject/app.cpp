// SPDX-License-Identifier: MIT
// The embedding project's own program: the C++ layer and the C helpers.
#include <vqhash/VQ_table.h>
#include <vqhash/vqhash.hpp>

#include <cstdio>

int main() {
    int one = 1;
    vqhash::unique_table<int> t;
    if (!t.valid()) return 1;
    t.set("alpha", &one);
    if (t.get("alpha") != &one || VQ_count(t.handle()) != 1) return 1;
    std::printf("embedded vqhash: ok\n");
    return 0;
}
