// SPDX-License-Identifier: MIT
#include "failing_malloc.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

// The allocator underneath: in a sanitizer build, the sanitizer's (its
// malloc is a weak symbol that this file replaces, with the real one under
// __interceptor_malloc); otherwise the C library's own. Which one is decided
// when this file is compiled, and a sanitizer build whose runtime has no
// such symbol stops at the first allocation rather than mix two allocators.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VQ_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VQ_TEST_SANITIZED 1
#endif
#endif

extern "C" {
#ifdef VQ_TEST_SANITIZED
void *__interceptor_malloc(size_t) __attribute__((weak));
void __interceptor_free(void *) __attribute__((weak));
#else
void *__libc_malloc(size_t);
void __libc_free(void *);
#endif
}

namespace {

#ifdef VQ_TEST_SANITIZED
void *real_malloc(size_t size) {
    if (__interceptor_malloc == nullptr) {
        static const char message[] = "failing_malloc: the sanitizer runtime has no __interceptor_malloc\n";
        (void)!write(2, message, sizeof message - 1);
        abort();
    }
    return __interceptor_malloc(size);
}
void real_free(void *p) { __interceptor_free(p); }
#else
void *real_malloc(size_t size) { return __libc_malloc(size); }
void real_free(void *p) { __libc_free(p); }
#endif

}  // namespace

namespace {
constexpr int kGarbage = 0xa5;
bool g_armed = false;
bool g_persistent = false;
bool g_failed = false;
size_t g_successes_left = 0;
size_t g_attempts = 0;
size_t g_failures = 0;
long g_live = 0;
size_t g_last_size = 0;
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
size_t last_size() { return g_last_size; }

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
    g_last_size = size;
    void *p = real_malloc(size);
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
    real_free(p);
}
