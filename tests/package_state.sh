#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# scripts/package --check leaves the system as it found it, in both cases:
#  1. nothing of ours installed before: nothing of ours installed after;
#  2. a package of ours installed before, at a version of its own (a
#     stand-in made with equivs): installed after at that version, and the
#     packages it did not have removed.
# Each run must also end with the check's own last line, which it prints
# only once it has installed and used the packages: a check that stopped
# early would leave the system as it was too. And the two runs build in two
# folders, at two times: their packages must be the same, byte for byte.
# As root; uses scripts/package --check itself.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
mapfile -t ours < <(sed -n 's/^Package: *//p' "$root/debian/control")
state() {  # one line per package of ours: name and installed version, or -
  for p in "${ours[@]}"; do
    printf '%s %s\n' "$p" "$(dpkg-query -W -f='${db:Status-Status} ${Version}' "$p" 2>/dev/null |
      sed -n 's/^installed //p' | grep . || echo -)"
  done
}
fail() { echo "package_state: $1" >&2; state >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
done_line="package check: installed and used; the system is put back as it was"
check() {  # check LOG [environment...]: scripts/package --check, its output kept
  local log="$1" status=0
  shift
  env "$@" "$root/scripts/package" --check 2>&1 | tee "$log" || status=$?
  [ "$status" -eq 0 ] || return "$status"
  [ "$(tail -n 1 "$log")" = "$done_line" ] || fail "the check ended without installing and using the packages"
}

[ "$(state | grep -vc ' -$')" -eq 0 ] || fail "run it with none of our packages installed"
check "$work/first.log"
[ "$(state | grep -vc ' -$')" -eq 0 ] || fail "case 1: the check left packages of ours installed"
mkdir "$work/first"
for p in "${ours[@]}"; do cp "$root/build/package/${p}"_*.deb "$work/first/"; done
echo "package_state: case 1 (none installed before): none installed after"

cat >"$work/stand-in" <<'CTL'
Section: libs
Priority: optional
Standards-Version: 4.6.2
Package: libjxlist1
Version: 0.1+stand-in
Description: a stand-in for a user's own install of libjxlist1
CTL
(cd "$work" && equivs-build stand-in >/dev/null)
dpkg -i "$work"/libjxlist1_0.1+stand-in_*.deb >/dev/null
want="$(state)"
status=0
again="$root/build/package-again"
check "$work/second.log" VQ_PACKAGE_OUT="$again" || status=$?
got="$(state)"
dpkg -r libjxlist1 >/dev/null
[ "$status" -eq 0 ] || fail "case 2: the check failed"
[ "$got" = "$want" ] || fail "case 2: before, $(echo $want); after, $(echo $got)"
echo "package_state: case 2 (libjxlist1 0.1+stand-in installed before): the same after"
# Reproducible: the second build, in another folder and later, made the
# same files.
for deb in "$work"/first/*.deb; do
  cmp -s "$deb" "$again/$(basename "$deb")" || fail "$(basename "$deb") differs between two builds"
done
echo "package_state: the packages of two builds in two folders are the same, byte for byte"
