#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The visitors' reject path is a leaf with no frame: from a visitor's entry
# to its first `ret`, no instruction touches the stack pointer or calls out
# (no push, no sub/add of %rsp, no call), and the path runs straight to
# that `ret` (no jmp before it: the reject is the fall-through). A matching
# first byte leaves by a jump, so nothing before that `ret` may set up a
# frame for it either. Past that `ret`, keys at one offset are the likely
# case: the first jmp there is the one to the blocks' step (visit_rest),
# the one to strcmp being branched to.
# x86-64 optimised builds only.
#   leaf_check.sh LIBRARY
set -euo pipefail
lib="$1"
status=0
code="$(objdump -d --no-show-raw-insn "$lib")"
for fn in seek set del; do
  body="$(awk -v fn="<$fn>:" '$2 == fn { p = 1; next } p && /^$/ { exit } p' <<<"$code")"
  [ -n "$body" ] || { echo "$fn: not found in $lib" >&2; exit 1; }
  head="$(awk '{ print } /\tret/ { exit }' <<<"$body")"
  if grep -Eq $'\t(push|call|jmp)|%rsp' <<<"$head"; then
    echo "$fn: its reject path sets up a frame, calls out or jumps away:" >&2
    printf '%s\n' "$head" >&2
    status=1
  else
    echo "$fn: a frameless leaf up to its first ret ($(wc -l <<<"$head") instructions)"
  fi
  first_jmp="$(awk 'p && /\tjmp/ { print; exit } /\tret/ { p = 1 }' <<<"$body")"
  if [[ $first_jmp != *visit_rest* ]]; then
    echo "$fn: past its first ret, the first jmp is not the one to the blocks' step: $first_jmp" >&2
    status=1
  fi
done
exit "$status"
