#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# scripts/abi-check on baselines it must refuse: the release baseline with
# one field of a public record renamed, one with a field's type changed,
# and with one exported function taken out (so the built library has one
# function more than it); a library without debug information, one with
# debug information for C alone, and one built by clang; and a folder
# that holds an older library beside the one its link name points to.
#   abi_check_check.sh BUILD_DIR    (a build with debug information)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fails=0
refused() {  # refused WHAT DIR
  if "$root/scripts/abi-check" "$build" --baseline "$2" >"$work/out" 2>&1; then
    echo "abi_check_check: FAIL: abi-check accepted a baseline with $1" >&2
    cat "$work/out" >&2
    fails=$((fails + 1))
  else
    echo "abi_check_check: ok: a baseline with $1 is refused"
  fi
}
mkdir "$work/renamed" "$work/added"
cp "$root"/abi/*.abi "$work/renamed/"
cp "$root"/abi/*.abi "$work/added/"
# iterator_data's first field, exists, named otherwise.
grep -q "var-decl name='exists'" "$work/renamed/libvqhash.abi"
sed -i "s/var-decl name='exists'/var-decl name='existed'/" "$work/renamed/libvqhash.abi"
refused "a renamed field" "$work/renamed"
# iterator_data's exists an unsigned short, not a uint8_t: the record's
# size stays, a member's type changes.
mkdir "$work/retyped"
cp "$root"/abi/*.abi "$work/retyped/"
short="$(sed -n "s/.*<type-decl name='unsigned short int' size-in-bits='16' id='\([^']*\)'.*/\1/p" \
  "$work/retyped/libvqhash.abi")"
[ -n "$short" ]
sed -i "s/\(var-decl name='exists' type-id='\)[^']*'/\1$short'/" "$work/retyped/libvqhash.abi"
grep -q "var-decl name='exists' type-id='$short'" "$work/retyped/libvqhash.abi"
refused "a field of another type" "$work/retyped"
# VQ_add's symbol and declaration gone from the baseline.
grep -q "function-decl name='VQ_add'" "$work/added/libvqhash.abi"
python3 - "$work/added/libvqhash.abi" <<'PY'
import re, sys
path = sys.argv[1]
text = open(path).read()
text = re.sub(r"\s*<elf-symbol name='VQ_add'[^>]*/>", "", text)
text = re.sub(r"\s*<function-decl name='VQ_add'.*?</function-decl>", "", text, flags=re.S)
open(path, "w").write(text)
PY
refused "one function fewer than the library" "$work/added"
# A build without debug information is refused for that reason, not read
# as the public types removed.
# refused_build WHAT DIR WORDS: abi-check of the build folder DIR exits
# with status 2, saying WORDS.
refused_build() {
  local rc=0
  "$root/scripts/abi-check" "$2" >"$work/out" 2>&1 || rc=$?
  if [ "$rc" -ne 2 ] || ! grep -q "$3" "$work/out"; then
    echo "abi_check_check: FAIL: $1 is not refused with exit status 2 and '$3' (exit $rc):" >&2
    cat "$work/out" >&2
    fails=$((fails + 1))
  else
    echo "abi_check_check: ok: $1 is refused, saying why"
  fi
}
# stub_build DIR COMPILER [SOURCE]: libraries of one function each,
# compiled with -g by COMPILER from a file named SOURCE (by default, as the
# library's C++ source is named), with the link names a build has.
stub_build() {
  local lib source
  mkdir -p "$1"
  for lib in vqhash jxlist; do
    source="$1/${3:-main.cpp}"
    [ "$lib" = jxlist ] && [ -z "${3:-}" ] && source="$1/jx_list.cpp"
    echo "int VQ_new_table(void) { return 0; }" >"$source"
    "$2" -x c -g -shared -fPIC "$source" -o "$1/lib$lib.so.1.0.0"
    ln -sf "lib$lib.so.1.0.0" "$1/lib$lib.so"
  done
}
# libraries DIR: copies of the build's libraries, with their link names.
libraries() {
  mkdir -p "$1"
  cp -P "$build"/lib*.so "$build"/lib*.so.*[0-9] "$1/"
}
libraries "$work/stripped"
for so in "$work/stripped"/lib*.so.*.*.*[0-9]; do objcopy --strip-debug "$so"; done
refused_build "a library without debug information" "$work/stripped" "no debug information"
# Debug information for the C sources alone (-DCMAKE_C_FLAGS=-g in a
# Release build): the C++ source, where the types are, has none.
stub_build "$work/c-only" "${CC:-cc}" part.c
refused_build "a library with debug information for C alone" "$work/c-only" "no debug information for main.cpp"
# A library whose debug information another compiler wrote, where clang is
# installed.
if command -v clang >/dev/null; then
  stub_build "$work/clang" clang
  refused_build "a library built by clang" "$work/clang" "built by '.*clang"
fi
# A folder reused across a version bump: an older library, which abi-check
# would refuse, sorts first; the link name points to the current one.
libraries "$work/reused"
cp "$work/c-only/libvqhash.so.1.0.0" "$work/reused/libvqhash.so.0.0.1"
cp "$work/c-only/libjxlist.so.1.0.0" "$work/reused/libjxlist.so.0.0.1"
if "$root/scripts/abi-check" "$work/reused" >"$work/out" 2>&1; then
  echo "abi_check_check: ok: a folder with an older library is read at its link name's"
else
  echo "abi_check_check: FAIL: abi-check did not read the library that the link name points to:" >&2
  cat "$work/out" >&2
  fails=$((fails + 1))
fi
# And the release baseline itself, unchanged, is accepted.
"$root/scripts/abi-check" "$build" --baseline "$root/abi" >/dev/null
echo "abi_check_check: ok: the release baseline is accepted"
[ "$fails" -eq 0 ]
