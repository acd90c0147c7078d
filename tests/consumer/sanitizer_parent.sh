#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A parent project that builds vqhash as a subdirectory with
# -fsanitize=SANITIZERS for everything (default address,undefined), with
# the C and C++ compilers named, links its C programs (shared and static)
# and runs them, with AddressSanitizer's leak check on where it is one.
#   sanitizer_parent.sh CC CXX SOURCE_DIR WORK_DIR CMAKE [SANITIZERS]
set -euo pipefail
cc="$1" cxx="$2" src="$3" work="$4" cmake="$5" sanitizers="${6:-address,undefined}"
here="$(cd "$(dirname "$0")" && pwd)"
"$cc" --version >/dev/null 2>&1 && "$cxx" --version >/dev/null 2>&1 ||
  { echo "$cc or $cxx not installed, or does not run: skipped"; exit 77; }
probe="$(mktemp -d)"
trap 'rm -rf "$probe"' EXIT
echo 'int main(void) { return 0; }' >"$probe/p.c"
"$cc" -fsanitize="$sanitizers" "$probe/p.c" -o "$probe/p" 2>/dev/null ||
  { echo "$cc has no runtime for -fsanitize=$sanitizers here: skipped"; exit 77; }
rm -rf "$work"
fail() { echo "sanitizer_parent ($cc, $sanitizers): $1" >&2; exit 1; }
CC="$cc" CXX="$cxx" "$cmake" -S "$here/sanitizer_parent" -B "$work" -G Ninja -DVQ_SOURCE_DIR="$src" \
  -DPARENT_SANITIZE="$sanitizers" \
  >"$work.log" 2>&1 || { cat "$work.log"; fail "configure failed"; }
"$cmake" --build "$work" >"$work.log" 2>&1 || { grep -E 'error|undefined reference' "$work.log" | head -20; fail "build failed"; }
for app in app app_static; do
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1 "$work/$app" || fail "$app failed"
done
echo "sanitizer_parent ($cc, $sanitizers): shared and static C programs link and run clean"
