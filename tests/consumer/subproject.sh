#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A parent project embeds vqhash (add_subdirectory or FetchContent), with
# -Wall -Wextra -Werror for everything it builds, ours included:
#  - it configures without GoogleTest being looked for, and leaves its
#    build type as it gave it (none);
#  - it builds the libraries and its own programs and nothing else of ours
#    (no test program, no example), and registers none of our tests;
#  - its programs, shared and static, run, and vqhash::vqhash is the shared
#    library though the parent sets BUILD_SHARED_LIBS=OFF, as docs/install.md
#    says;
#  - with VQ_INSTALL=OFF its install holds its own program alone.
#   subproject.sh add_subdirectory|fetchcontent SOURCE_DIR WORK_DIR CMAKE
set -euo pipefail
embed="$1" src="$2" work="$3" cmake="$4"
here="$(cd "$(dirname "$0")" && pwd)"
build="$work/build" stage="$work/installed"
rm -rf "$work"
fail() { echo "subproject ($embed): $1" >&2; exit 1; }
"$cmake" -S "$here/subproject" -B "$build" -G Ninja -DVQ_EMBED="$embed" -DVQ_SOURCE_DIR="$src" -DBUILD_SHARED_LIBS=OFF \
  -DCMAKE_C_FLAGS="-Wall -Wextra -Werror" -DCMAKE_CXX_FLAGS="-Wall -Wextra -Werror" >"$work.log" 2>&1 ||
  { cat "$work.log"; fail "configure failed"; }
grep -q '^CMAKE_BUILD_TYPE:STRING=$' "$build/CMakeCache.txt" || fail "the parent's build type was changed"
! grep -q '^GTest_DIR' "$build/CMakeCache.txt" || fail "GoogleTest was looked for"
"$cmake" --build "$build" >"$work.log" 2>&1 || { cat "$work.log"; fail "build failed"; }
built="$(find "$build" -type f -executable ! -name '*.so*' ! -path '*/CMakeFiles/*' -printf '%f\n' | sort | tr '\n' ' ')"
[ "$built" = "app app_static " ] || fail "built programs '$built', not just app and app_static"
[ "$(ctest --test-dir "$build" -N | grep -c 'Test *#')" -eq 0 ] || fail "registered tests of ours"
"$build/app" >/dev/null || fail "app does not run"
"$build/app_static" >/dev/null || fail "app_static does not run"
readelf -d "$build/app_static" | grep -q 'NEEDED.*libvqhash' && fail "app_static needs libvqhash.so"
readelf -d "$build/app" | grep -q 'NEEDED.*libvqhash' || fail "app does not need libvqhash.so"
"$cmake" --install "$build" --prefix "$stage" >/dev/null
installed="$(cd "$stage" && find . -type f | sort | tr '\n' ' ')"
[ "$installed" = "./bin/app " ] || fail "installed '$installed', not just bin/app"
echo "subproject ($embed): ok"
