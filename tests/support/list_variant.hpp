// SPDX-License-Identifier: MIT
// What a test program knows of the list library it was linked with.
#pragma once

#include <cstddef>

namespace vqtest {

// A name for the list library under test, for test output.
const char *list_variant_name();

// Whether JX_drop releases the nodes it drops.
bool list_drop_frees();

// Release whatever dropped nodes the list library kept (a no-op for one that
// frees them itself).
void release_dropped_nodes();

}  // namespace vqtest
