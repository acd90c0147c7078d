#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# scripts/package --check leaves the system as it found it, in both cases:
#  1. nothing of ours installed before: nothing of ours installed after;
#  2. a package of ours installed before, at a version of its own (a
#     stand-in made with equivs): installed after at that version, and the
#     packages it did not have removed.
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

[ "$(state | grep -vc ' -$')" -eq 0 ] || fail "run it with none of our packages installed"
"$root/scripts/package" --check
[ "$(state | grep -vc ' -$')" -eq 0 ] || fail "case 1: the check left packages of ours installed"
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
"$root/scripts/package" --check || status=$?
got="$(state)"
dpkg -r libjxlist1 >/dev/null
[ "$status" -eq 0 ] || fail "case 2: the check failed"
[ "$got" = "$want" ] || fail "case 2: before, $(echo $want); after, $(echo $got)"
echo "package_state: case 2 (libjxlist1 0.1+stand-in installed before): the same after"
