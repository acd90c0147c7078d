#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs gdb in batch mode on the gdb_demo program and checks what the
# auto-loaded printers show.
#   gdb_check.sh PROGRAM [GDB OPTION...]
# Exits 77 (skipped) when gdb or its Python support is missing.
set -euo pipefail
prog="$1"
shift
command -v gdb >/dev/null || { echo "gdb not installed: skipped"; exit 77; }
gdb -nx -batch -ex 'python print("python ok")' 2>/dev/null | grep -q "python ok" ||
  { echo "gdb has no Python: skipped"; exit 77; }
out="$(gdb -nx -batch "$@" \
  -ex 'break vq_gdb_stop' -ex run \
  -ex 'print table' -ex 'print *element' -ex 'print/r table' \
  -ex continue -ex 'print table' -ex continue -ex 'print table' \
  -ex 'info auto-load python-scripts' "$prog" 2>&1)"
echo "$out"
fail() { echo "gdb_check: $1" >&2; exit 1; }
# The table: its keys as strings, bucket by bucket, with their values.
grep -Eq '= VQ_hash_table with 3 keys = \{\[3\] "ba" = 0x[0-9a-f]+ <three>, \[3\] "ab" = 0x[0-9a-f]+ <two>, \[6\] "alpha" = 0x[0-9a-f]+ <one>\}' <<<"$out" ||
  fail "the table is not shown as its keys and values"
grep -Eq '= \{key = "ba", value = 0x[0-9a-f]+ <three>\}' <<<"$out" || fail "the element is not shown as its key and value"
grep -Eq '= \(VQ_hash_table\) 0x[0-9a-f]+' <<<"$out" || fail "print/r does not show the raw pointer"
grep -Fq '= VQ_hash_table with 1 key = {[18] "q\"\xff" = 0x0}' <<<"$out" || fail "a key is not quoted and escaped"
grep -Eq '= VQ_hash_table with 0 keys$' <<<"$out" || fail "an empty table is not shown as such"
grep -Eq 'Yes +.*libvqhash\.so\.[0-9.]+-gdb\.py' <<<"$out" || fail "the printers were not auto-loaded"
echo "gdb_check: ok"
