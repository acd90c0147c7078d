#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# scripts/abi-check on baselines it must refuse: the release baseline with
# one field of a public record renamed, and with one exported function
# taken out (so the built library has one function more than it); a
# library without debug information, and one built by clang.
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
mkdir "$work/stripped"
for so in "$build"/lib*.so.*.*.*[0-9]; do objcopy --strip-debug "$so" "$work/stripped/$(basename "$so")"; done
if "$root/scripts/abi-check" "$work/stripped" >"$work/out" 2>&1 || ! grep -q "no debug information" "$work/out"; then
  echo "abi_check_check: FAIL: a library without debug information is not refused as such:" >&2
  cat "$work/out" >&2
  fails=$((fails + 1))
else
  echo "abi_check_check: ok: a library without debug information is refused, naming it"
fi
# A library whose debug information another compiler wrote is refused with
# exit status 2, naming it, where clang is installed.
if command -v clang >/dev/null; then
  mkdir "$work/clang"
  for lib in vqhash jxlist; do
    echo "int VQ_new_table(void) { return 0; }" | clang -x c -g -shared -fPIC - -o "$work/clang/lib$lib.so.1.0.0"
  done
  rc=0
  "$root/scripts/abi-check" "$work/clang" >"$work/out" 2>&1 || rc=$?
  if [ "$rc" -ne 2 ] || ! grep -q "built by '.*clang" "$work/out"; then
    echo "abi_check_check: FAIL: a library built by clang is not refused with exit status 2 (exit $rc):" >&2
    cat "$work/out" >&2
    fails=$((fails + 1))
  else
    echo "abi_check_check: ok: a library built by clang is refused, naming its compiler"
  fi
fi
# And the release baseline itself, unchanged, is accepted.
"$root/scripts/abi-check" "$build" --baseline "$root/abi" >/dev/null
echo "abi_check_check: ok: the release baseline is accepted"
[ "$fails" -eq 0 ]
