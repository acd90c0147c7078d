#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a test program under qemu-user on x86-64 processors that must not run
# an AVX2 instruction, and checks that it passes and that none ran: qemu logs
# every block of code it translates, and none may use a ymm register. qemu
# faults on an AVX2 instruction where the processor model lacks AVX2, but
# runs one where the model has it and only the C library was told not to
# use it (the tunable below), so the log is what tells. An AVX2 instruction is an integer
# one on ymm registers (vp..., v...i128); AVX alone has ymm moves and
# floating-point work, which the C library's memcpy uses wherever AVX is on,
# and vptest. The processors:
#   Nehalem        no AVX at all;
#   SandyBridge    AVX without AVX2 (a check for AVX alone would pass here);
#   Haswell, with AVX2 turned off by glibc.cpu.hwcaps=-AVX2 (a check that
#                  asks the processor instead of the C library would pass);
# then Haswell as it is, where the long-key sum must use AVX2: the check
# sees what it looks for, and counts only the instructions inside
# libvqhash's own code, whose address range PROBE (avx2_probe.c) prints, so
# that the C library's AVX2 string functions cannot pass for ours. A build
# with the portable hash has no AVX2 code at all: HASWELL=ours-none says so,
# and then none of ours may run there either (the C library's may).
#   [HASWELL=some|ours-none] without_avx2.sh QEMU PROBE PROGRAM [ARGUMENT...]
set -euo pipefail
qemu="$1" probe="$2"
shift 2
log="$(mktemp)" probe_log="$(mktemp)" out="$(mktemp)"
trap 'rm -f "$log" "$probe_log" "$out"' EXIT
run() {  # run NAME YMM_EXPECTED QEMU_ARGUMENTS...: the tests, then the probe
  local name="$1" want="$2"
  shift 2
  "$qemu" "$@" -d in_asm -D "$log" "${program[@]}" >/dev/null || { echo "fails on $name" >&2; exit 1; }
  local ymm
  ymm="$(grep -E "$avx2" "$log" | grep -cvE ' (vptest|vpermil)' || true)"
  # The probe, counting only what ran inside libvqhash.
  "$qemu" "$@" -d in_asm -D "$probe_log" "$probe" >"$out" || { echo "the probe fails on $name" >&2; exit 1; }
  local range ours
  range="$(sed -n 's/^libvqhash code: //p' "$out")"
  [ -n "$range" ] || { echo "the probe printed no code range" >&2; exit 1; }
  local lo hi at ours=0
  read -r lo hi <<<"$range"
  while read -r at _; do
    at="${at%:}"
    if ((at >= lo && at < hi)); then ours=$((ours + 1)); fi
  done < <(grep -E "$avx2" "$probe_log" | grep -vE ' (vptest|vpermil)' || true)
  echo "$name: passed, $ymm translated AVX2 instructions in the tests, $ours in libvqhash's code"
  if [ "$want" = some ] && [ "$ours" -eq 0 ]; then
    echo "no AVX2 instruction of libvqhash's ran on $name: the checks above would see nothing" >&2
    exit 1
  fi
  if [ "$want" = none ] && [ "$ymm" -ne 0 ]; then
    grep -E "$avx2" "$log" | grep -m 5 -vE ' (vptest|vpermil)' >&2 || true
    echo "an AVX2 instruction ran on $name" >&2
    exit 1
  fi
  if [ "$want" != some ] && [ "$ours" -ne 0 ]; then
    echo "an AVX2 instruction of libvqhash's ran on $name" >&2
    exit 1
  fi
}
avx2=' (vp[a-z0-9]+|v[a-z0-9]+i128) .*ymm'
program=("$@")
run "Nehalem (no AVX)" none -cpu Nehalem
run "SandyBridge (AVX, no AVX2)" none -cpu SandyBridge
run "Haswell with glibc.cpu.hwcaps=-AVX2" none -cpu Haswell -E GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2
run "Haswell" "${HASWELL:-some}" -cpu Haswell
