// SPDX-License-Identifier: MIT
// Keys against unmapped pages: the block paths of the hash and the key
// comparison read whole aligned blocks around a key, which must never
// reach a page the key does not touch (and the in-bounds path reads no
// byte outside the key at all). Each key sits either with its NUL in the last byte before an
// unmapped page or with its first byte right after one, at every offset
// within a block and for lengths across several blocks; an access beyond
// would kill the test with SIGSEGV. The keys are looked up and compared
// against copies on the heap, against each other at the same offset (the
// block-by-block comparison), and against keys that differ only in their
// last byte.
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "VQ_functions.h"
#include "support/table_check.hpp"

namespace {

// One readable page between two unmapped ones.
class GuardedPage {
public:
    GuardedPage() {
        void *p = mmap(nullptr, 3 * page_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        EXPECT_NE(p, MAP_FAILED);
        base_ = static_cast<char *>(p);
        EXPECT_EQ(mprotect(base_ + page_, page_, PROT_READ | PROT_WRITE), 0);
    }
    ~GuardedPage() { munmap(base_, 3 * page_); }
    GuardedPage(const GuardedPage &) = delete;
    GuardedPage &operator=(const GuardedPage &) = delete;

    // text, with its NUL in the page's last byte.
    char *at_end(const std::string &text) { return place(page_ - text.size() - 1, text); }
    // text, its first byte `offset` bytes into the page.
    char *at_start(size_t offset, const std::string &text) { return place(offset, text); }

private:
    char *place(size_t at, const std::string &text) {
        char *key = base_ + page_ + at;
        std::memcpy(key, text.c_str(), text.size() + 1);
        return key;
    }
    size_t page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    char *base_ = nullptr;
};

// A key of length len sharing its first bytes with its neighbours, so that
// comparisons go past the first byte; `last` is its final character.
std::string key_text(size_t len, char last) {
    std::string s;
    for (size_t i = 0; i < len; ++i) s += static_cast<char>('a' + i % 23);
    if (len > 0) s.back() = last;
    return s;
}

// key and probe hold the same text at different addresses; other differs
// from it in its last byte only (or is absent for the empty key).
void expect_found_by_text(char *key, char *probe, char *other) {
    SCOPED_TRACE(std::string("key '") + key + "'");
    VQ_hash_table t = VQ_new_table();
    ASSERT_NE(t, nullptr);
    int v = 1, w = 2;
    EXPECT_EQ(hash_func(key), vqtest::reference_bucket(key));
    EXPECT_EQ(hash_func(probe), vqtest::reference_bucket(probe));
    VQ_set(t, key, reinterpret_cast<char *>(&v));
    EXPECT_EQ(VQ_get(t, probe), &v);
    if (other != nullptr) {
        EXPECT_EQ(VQ_get(t, other), nullptr);
        VQ_add(t, other, reinterpret_cast<char *>(&w));
        EXPECT_EQ(VQ_get(t, other), &w);
        EXPECT_EQ(VQ_get(t, probe), &v);
        VQ_del(t, other);
    }
    VQ_set(t, probe, reinterpret_cast<char *>(&w));  // an overwrite, found through probe
    EXPECT_EQ(VQ_get(t, key), &w);
    VQ_del(t, probe);
    EXPECT_EQ(VQ_get(t, key), nullptr);
    free(t);
}

// Every length up to 400: the compare's blocks, the short hash pass's, the
// long-key pass (32-byte blocks with AVX2, where the processor has it) with
// its NUL at every offset of a block, and past it the rest that is measured
// and summed, ending in a partial block at every offset.
std::vector<size_t> key_lengths() {
    std::vector<size_t> lengths;
    for (size_t len = 0; len <= 400; ++len) lengths.push_back(len);
    return lengths;
}

// Keys whose NUL is the last byte before an unmapped page: one length for
// each offset of the first byte, and more, in two guarded pages (the same
// offsets: the block-by-block comparison) and on the heap.
TEST(GuardPage, KeysEndingRightBeforeAnUnmappedPage) {
    GuardedPage one, two, three;
    for (size_t len : key_lengths()) {
        const std::string text = key_text(len, 'x');
        std::string heap_copy = text;
        char *key = one.at_end(text);
        char *same = two.at_end(text);
        char *other = len == 0 ? nullptr : three.at_end(key_text(len, 'y'));
        expect_found_by_text(key, same, other);
        expect_found_by_text(key, heap_copy.data(), other);
        expect_found_by_text(heap_copy.data(), key, other);
    }
}

// Keys whose first byte is right after an unmapped page, at every offset
// within a block, of every length that key_lengths() names.
TEST(GuardPage, KeysStartingRightAfterAnUnmappedPage) {
    GuardedPage one, two, three;
    for (size_t offset = 0; offset < 16; ++offset) {
        for (size_t len : key_lengths()) {
            const std::string text = key_text(len, 'x');
            std::string heap_copy = text;
            char *key = one.at_start(offset, text);
            char *same = two.at_start(offset, text);
            char *other = len == 0 ? nullptr : three.at_start(offset, key_text(len, 'y'));
            expect_found_by_text(key, same, other);
            expect_found_by_text(key, heap_copy.data(), other);
        }
    }
}

}  // namespace
