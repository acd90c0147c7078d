#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs gdb in batch mode on the gdb_demo program and checks what the
# auto-loaded printers show.
#   gdb_check.sh PROGRAM [GDB OPTION...]
# Exits 77 (skipped) when gdb or its Python support is missing.
set -euo pipefail
prog="$1"
shift
gdb --version >/dev/null 2>&1 || { echo "gdb not installed, or does not run: skipped"; exit 77; }
gdb -nx -batch -ex 'python print("python ok")' 2>/dev/null | grep -q "python ok" ||
  { echo "gdb has no Python: skipped"; exit 77; }
# Bounded in time: a printer that spins on a looping chain fails here.
out="$(timeout 60 gdb -nx -batch "$@" \
  -ex 'break vq_gdb_stop' -ex run \
  -ex 'print table' -ex 'print *element' -ex 'print/r table' \
  -ex continue -ex 'print table' -ex continue -ex 'print table' -ex continue -ex 'print table' \
  -ex 'break vq_gdb_odd' -ex continue -ex 'print bad_key' -ex 'print unreadable' -ex 'print plain' \
  -ex 'print at_page_end' -ex 'print many' -ex 'set print elements unlimited' -ex 'print loop' \
  -ex 'break vq_gdb_more' -ex continue -ex 'print joined' -ex 'print broken' -ex 'print at_cap' -ex 'print escapes' \
  -ex 'set print elements 4' -ex 'print full_torn' \
  -ex 'info auto-load python-scripts' "$prog" 2>&1)"
echo "$out" | cut -c1-300
fail() { echo "gdb_check: $1" >&2; exit 1; }
# The table: its keys as strings, bucket by bucket, with their values.
grep -Eq '= VQ_hash_table with 3 keys = \{\[3\] "ba" = 0x[0-9a-f]+ <three>, \[3\] "ab" = 0x[0-9a-f]+ <two>, \[6\] "alpha" = 0x[0-9a-f]+ <one>\}' <<<"$out" ||
  fail "the table is not shown as its keys and values"
grep -Eq '= \{key = "ba", value = 0x[0-9a-f]+ <three>\}' <<<"$out" || fail "the element is not shown as its key and value"
grep -Eq '= \(VQ_hash_table\) 0x[0-9a-f]+' <<<"$out" || fail "print/r does not show the raw pointer"
grep -Fq '= VQ_hash_table with 1 key = {[13] "q\"\\\177\377" = 0x0}' <<<"$out" || fail "a key is not quoted and escaped"
# Three-digit octal: the a, b and 0 after the escapes stay themselves in C.
grep -Fq '= VQ_hash_table with 1 key = {[14] "\001ab\1770?\?=" = 0x0}' <<<"$out" ||
  fail "escapes run into the bytes after them, or ?? starts a trigraph"
grep -Eq '= VQ_hash_table with 0 keys$' <<<"$out" || fail "an empty table is not shown as such"
# A key of 1099 bytes shows its first 1024 and "..."; bucket 31 is shown.
grep -Eq "= VQ_hash_table with 2 keys = \{\[25\] \"k{1024}\"\.\.\. = 0x0, \[31\] \"\\\\377\" = 0x0\}" <<<"$out" ||
  fail "a long key is not cut with ..., or bucket 31 is not shown"
grep -Fq '= VQ_hash_table with 0 keys (partial: an element in bucket 5 has a key that cannot be read) = {[5] <unreadable key at 0x8> = 0x0}' <<<"$out" ||
  fail "a key that cannot be read is not reported as such, the table as partial"
# Exactly the element cap, then a link that cannot be read: the damage, not
# more keys.
grep -Fq '= VQ_hash_table with 2048 keys (partial: the chain in bucket 0 reaches memory that cannot be read) = {' <<<"$out" ||
  fail "a chain of exactly the cap with a torn last link is not reported as partial"
grep -Fq '= VQ_hash_table at 0x8 (unreadable)' <<<"$out" || fail "a table that cannot be read is not reported as such"
grep -Eq '= \(VQ_hash_element \*\*\) 0x[0-9a-f]+$' <<<"$out" || fail "a plain VQ_hash_element ** is not shown as a pointer"
grep -Fq '= VQ_hash_table with 1 key = {[23] "end" = 0x0}' <<<"$out" ||
  fail "a key that ends right before an unmapped page is not shown"
# A chain that loops, printed with no limit of gdb's own: each element once,
# then where it loops.
grep -Eq '= VQ_hash_table with 3 keys \(partial: the chain in bucket 6 loops\) = \{\[6\] "alpha" = 0x0, \[6\] "ab" = 0x0, \[6\] "ba" = 0x0, \[6\] <loop> = <the chain comes back to 0x[0-9a-f]+>\}' <<<"$out" ||
  fail "a chain that loops is not shown once, with where it loops"
# A chain longer than the printers read: cut at their cap, and said so.
grep -Fq '= VQ_hash_table with more than 2048 keys = {' <<<"$out" ||
  fail "a chain longer than the cap is not cut there"
# A key of exactly the cap is whole: no "...".
grep -Eq '= VQ_hash_table with 1 key = \{\[[0-9]+\] "c{1024}" = 0x0\}' <<<"$out" || fail "a key of exactly the cap is shown as cut"
# An element on two chains: shown once, and named in the second.
grep -Eq '= VQ_hash_table with 3 keys \(partial: the chain in bucket 4 joins bucket 3.s\) = \{\[3\] "ab" = 0x0, \[3\] "ba" = 0x0, \[4\] "ca" = 0x0, \[4\] <joined> = <0x[0-9a-f]+, in the chain of bucket 3 too>\}' <<<"$out" ||
  fail "an element reached from two buckets is not named as such"
# An element that cannot be read ends its own chain; later buckets follow.
grep -Fq '= VQ_hash_table with 2 keys (partial: the chain in bucket 2 reaches memory that cannot be read) = {[2] "x" = 0x0, [2] <unreadable> = <the element at 0x10 cannot be read>, [9] "y" = 0x0}' <<<"$out" ||
  fail "an unreadable element does not end its own chain alone"
grep -Eq 'Yes +.*libvqhash\.so\.[0-9.]+-gdb\.py' <<<"$out" || fail "the printers were not auto-loaded"
echo "gdb_check: ok"
