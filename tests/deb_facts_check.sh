#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What the built packages say of themselves, read from the .deb files:
#  - libvqhash1 recommends libjxlist1 (a program needs some list library,
#    and libjxlist1 is the one we ship; a Depends would rule out programs
#    that bring their own);
#  - every Build-Depends-Package line of a shipped symbols file names a
#    package of debian/control, so that dpkg-shlibdeps can find it.
#   deb_facts_check.sh CONTROL DEB...
set -euo pipefail
control="$1"
shift
mapfile -t ours < <(sed -n 's/^Package: *//p' "$control")
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fails=0
fail() { echo "deb_facts: $1" >&2; fails=$((fails + 1)); }
for deb in "$@"; do
  pkg="$(dpkg-deb -f "$deb" Package)"
  if [ "$pkg" = libvqhash1 ]; then
    recommends="$(dpkg-deb -f "$deb" Recommends)"
    [ "$recommends" = libjxlist1 ] || fail "libvqhash1 recommends '$recommends', not libjxlist1"
  fi
  rm -rf "$work/ctrl" && mkdir "$work/ctrl"
  dpkg-deb --control "$deb" "$work/ctrl"
  [ -e "$work/ctrl/symbols" ] || continue
  while read -r named; do
    [[ " ${ours[*]} " == *" $named "* ]] || fail "$pkg's symbols file names Build-Depends-Package '$named', no package of $control"
  done < <(sed -n 's/^\* Build-Depends-Package: *//p' "$work/ctrl/symbols")
  grep -q '^\* Build-Depends-Package:' "$work/ctrl/symbols" || fail "$pkg's symbols file has no Build-Depends-Package"
done
[ "$fails" -eq 0 ] && echo "deb_facts: libvqhash1 recommends libjxlist1; every symbols file names a package of ours to build against"
[ "$fails" -eq 0 ]
