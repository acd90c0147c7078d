#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a test program under qemu-user as an x86-64 processor without AVX2
# (Nehalem), and checks that it passes and that no AVX2 instruction ran:
# qemu logs every block of code it translates, and none may use a ymm
# register. qemu-user would run an AVX2 instruction even there, so the log,
# not a fault, is what tells. Then the same on a processor with AVX2
# (Haswell), where the long-key sum must use them: the check sees what it
# looks for.
#   without_avx2.sh QEMU PROGRAM [ARGUMENT...]
set -euo pipefail
qemu="$1"
shift
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
for cpu in Nehalem Haswell; do
  "$qemu" -cpu "$cpu" -d in_asm -D "$log" "$@" >/dev/null || { echo "fails on a $cpu processor" >&2; exit 1; }
  ymm="$(grep -c 'ymm' "$log" || true)"
  echo "$cpu: passed, $ymm translated instructions on ymm registers"
  if [ "$cpu" = Nehalem ] && [ "$ymm" -ne 0 ]; then
    grep -m 5 ymm "$log" >&2
    echo "an AVX2 instruction ran on a processor without AVX2" >&2
    exit 1
  fi
  if [ "$cpu" = Haswell ] && [ "$ymm" -eq 0 ]; then
    echo "no AVX2 instruction ran on a processor with AVX2: the check above would see nothing" >&2
    exit 1
  fi
done
