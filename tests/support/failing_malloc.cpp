// SPDX-License-Identifier: MIT
#include "failing_malloc.hpp"

#include <cerrno>
#include <cstring>

// The allocator underneath: a sanitizer's when one is linked in (its malloc
// is a weak symbol that this file replaces), else the C library's own.
extern "C" {
void *__interceptor_malloc(size_t) __attribute__((weak));
void __interceptor_free(void *) __attribute__((weak));
void *__libc_malloc(size_t);
void __libc_free(void *);
}

namespace {
constexpr int kGarbage = 0xa5;
bool g_armed = false;
bool g_persistent = false;
bool g_failed = false;
size_t g_successes_left = 0;
size_t g_attempts = 0;
size_t g_failures = 0;
long g_live = 0;
}  // namespace

namespace failing_malloc {

void fail_after(size_t successes, bool persistent) {
    g_armed = true;
    g_persistent = persistent;
    g_failed = false;
    g_successes_left = successes;
    g_attempts = 0;
    g_failures = 0;
}

void disarm() { g_armed = false; }
void pause() { g_armed = false; }
void resume() { g_armed = true; }
size_t attempts() { return g_attempts; }
size_t failures() { return g_failures; }
long live_blocks() { return g_live; }

}  // namespace failing_malloc

extern "C" void *malloc(size_t size) {
    if (g_armed) {
        ++g_attempts;
        if ((g_failed && g_persistent) || (!g_failed && g_successes_left == 0)) {
            g_failed = true;
            ++g_failures;
            errno = ENOMEM;
            return nullptr;
        }
        if (!g_failed) {
            --g_successes_left;
        }
    }
    void *p = __interceptor_malloc != nullptr ? __interceptor_malloc(size) : __libc_malloc(size);
    if (p != nullptr) {
        ++g_live;
        // Fresh memory from the system is zero, which would let a record the
        // library forgot to initialise pass for one full of nulls.
        memset(p, kGarbage, size);
    }
    return p;
}

extern "C" void *calloc(size_t count, size_t size) {
    if (size != 0 && count > static_cast<size_t>(-1) / size) {
        errno = ENOMEM;
        return nullptr;
    }
    void *p = malloc(count * size);
    if (p != nullptr) {
        memset(p, 0, count * size);
    }
    return p;
}

extern "C" void free(void *p) {
    if (p == nullptr) {
        return;
    }
    --g_live;
    if (__interceptor_free != nullptr) {
        __interceptor_free(p);
    } else {
        __libc_free(p);
    }
}
