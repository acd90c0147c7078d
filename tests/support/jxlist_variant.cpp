// SPDX-License-Identifier: MIT
// The test programs that link libjxlist: its drop frees each node itself.
#include "list_variant.hpp"

namespace vqtest {
const char *list_variant_name() { return "jxlist"; }
bool list_drop_frees() { return true; }
void release_dropped_nodes() {}
}  // namespace vqtest
