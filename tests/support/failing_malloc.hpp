// SPDX-License-Identifier: MIT
// A malloc that fails on demand, linked into a test program in place of the
// C library's. libvqhash calls malloc through the dynamic linker, so it gets
// this one too. It counts every block it hands out and every one freed, and
// fills every block it hands out with a garbage pattern (0xa5 bytes; calloc
// still zeroes), so that memory the library fails to set never reads as 0.
#pragma once

#include <cstddef>

namespace failing_malloc {

// From now on, let `successes` allocations succeed, then fail the next one.
// With persistent, every allocation after the first failure fails as well.
void fail_after(size_t successes, bool persistent = false);

// Stop failing; counting goes on.
void disarm();

// Suspend and resume a fail_after() plan without resetting it: allocations
// made while paused neither count nor fail (for the checker's own work).
void pause();
void resume();

// Allocations attempted and failed since the last fail_after().
size_t attempts();
size_t failures();

// Blocks handed out by malloc and not yet given to free.
long live_blocks();

// The size asked for by the latest malloc (or calloc, as count * size).
size_t last_size();

// Fails allocations, as set up, only within its scope.
class Scope {
public:
    Scope(size_t successes, bool persistent = false) { fail_after(successes, persistent); }
    ~Scope() { disarm(); }
    Scope(const Scope &) = delete;
    Scope &operator=(const Scope &) = delete;
};

}  // namespace failing_malloc
