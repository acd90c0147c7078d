#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a test program under qemu-user on x86-64 processors that must not run
# an AVX2 instruction, and checks that it passes and that none ran: qemu logs
# every block of code it translates, and none may use a ymm register. qemu
# would run an AVX2 instruction even where the processor model lacks it, so
# the log, not a fault, is what tells. An AVX2 instruction is an integer
# one on ymm registers (vp..., v...i128); AVX alone has ymm moves and
# floating-point work, which the C library's memcpy uses wherever AVX is on,
# and vptest. The processors:
#   Nehalem        no AVX at all;
#   SandyBridge    AVX without AVX2 (a check for AVX alone would pass here);
#   Haswell, with AVX2 turned off by glibc.cpu.hwcaps=-AVX2 (a check that
#                  asks the processor instead of the C library would pass);
# then Haswell as it is, where the long-key sum must use AVX2: the check
# sees what it looks for.
#   without_avx2.sh QEMU PROGRAM [ARGUMENT...]
set -euo pipefail
qemu="$1"
shift
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
run() {  # run NAME YMM_EXPECTED QEMU_ARGUMENTS...
  local name="$1" want="$2"
  shift 2
  "$qemu" "$@" -d in_asm -D "$log" "${program[@]}" >/dev/null || { echo "fails on $name" >&2; exit 1; }
  local ymm
  ymm="$(grep -E "$avx2" "$log" | grep -cvE ' (vptest|vpermil)' || true)"
  echo "$name: passed, $ymm translated AVX2 instructions"
  if [ "$want" = none ] && [ "$ymm" -ne 0 ]; then
    grep -E "$avx2" "$log" | grep -m 5 -vE ' (vptest|vpermil)' >&2
    echo "an AVX2 instruction ran on $name" >&2
    exit 1
  fi
  if [ "$want" = some ] && [ "$ymm" -eq 0 ]; then
    echo "no AVX2 instruction ran on $name: the checks above would see nothing" >&2
    exit 1
  fi
}
avx2=' (vp[a-z0-9]+|v[a-z0-9]+i128) .*ymm'
program=("$@")
run "Nehalem (no AVX)" none -cpu Nehalem
run "SandyBridge (AVX, no AVX2)" none -cpu SandyBridge
run "Haswell with glibc.cpu.hwcaps=-AVX2" none -cpu Haswell -E GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2
run "Haswell" some -cpu Haswell
