// SPDX-License-Identifier: MIT
// vqhash.hpp leaves the visitors out, and VQ_functions.h included after it
// still declares them.
// clang-format off
#include "vqhash.hpp"
#include "VQ_functions.h"
// clang-format on

#include <gtest/gtest.h>

namespace {

TEST(CppTable, VisitorsComeWithVQFunctionsIncludedAfterTheLayer) {
    EXPECT_NE(&::seek, nullptr);
    EXPECT_NE(&::set, nullptr);
    EXPECT_NE(&::del, nullptr);
}

}  // namespace
