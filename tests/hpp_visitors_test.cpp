// SPDX-License-Identifier: MIT
// vqhash.hpp leaves the visitors out, and VQ_functions.h included after it
// still declares them: checked when this file compiles (it is part of
// hpp_test), with the visitors' C signature.
// clang-format off
#include "vqhash.hpp"
#include "VQ_functions.h"
// clang-format on

namespace {

// Each compiles only where the visitor is declared with its C signature.
[[maybe_unused]] constexpr int (*kSeek)(void *, void *) = &::seek;
[[maybe_unused]] constexpr int (*kSet)(void *, void *) = &::set;
[[maybe_unused]] constexpr int (*kDel)(void *, void *) = &::del;

}  // namespace
