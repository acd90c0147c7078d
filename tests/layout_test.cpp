// SPDX-License-Identifier: MIT
// The record layouts seen from C++: they are ABI, so a change of a field's
// type, order or size must fail here even where the ABI guard would see it.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "VQ_types.h"

namespace {

constexpr size_t kPtr = sizeof(void *);

static_assert(std::is_standard_layout_v<VQ_hash_element> && std::is_trivial_v<VQ_hash_element>);
static_assert(std::is_standard_layout_v<iterator_data> && std::is_trivial_v<iterator_data>);
static_assert(std::is_same_v<decltype(VQ_hash_element::JX_next), void *>);
static_assert(std::is_same_v<decltype(VQ_hash_element::JX_prev), void *>);
static_assert(std::is_same_v<decltype(VQ_hash_element::key), char *>);
static_assert(std::is_same_v<decltype(VQ_hash_element::value), void *>);
static_assert(std::is_same_v<decltype(iterator_data::exists), uint8_t>);
static_assert(std::is_same_v<decltype(iterator_data::key), char *>);
static_assert(std::is_same_v<decltype(iterator_data::value), void *>);
static_assert(std::is_same_v<VQ_hash_table, VQ_hash_element **>);

TEST(Layout, ElementIsTwoLinksThenKeyAndValue) {
    EXPECT_EQ(sizeof(VQ_hash_element), 4 * kPtr);
    EXPECT_EQ(offsetof(VQ_hash_element, JX_next), 0u);
    EXPECT_EQ(offsetof(VQ_hash_element, JX_prev), kPtr);
    EXPECT_EQ(offsetof(VQ_hash_element, key), 2 * kPtr);
    EXPECT_EQ(offsetof(VQ_hash_element, value), 3 * kPtr);
}

TEST(Layout, RecordIsAByteFlagThenKeyAndValue) {
    EXPECT_EQ(sizeof(iterator_data), 3 * kPtr);
    EXPECT_EQ(offsetof(iterator_data, exists), 0u);
    EXPECT_EQ(sizeof(iterator_data::exists), 1u);
    EXPECT_EQ(offsetof(iterator_data, key), kPtr);
    EXPECT_EQ(offsetof(iterator_data, value), 2 * kPtr);
    EXPECT_EQ(VQ_BUCKET_COUNT, 32);
}

}  // namespace
