#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# scripts/install-deps over every state dpkg can hold a package in. dpkg's
# status is a copy of this machine's with the rows' packages added, read
# through DPKG_ADMINDIR by the real dpkg-query and dpkg-checkbuilddeps; id
# says root and apt-get only writes down how it was called, so nothing is
# installed. A package that is present must never reach apt-get; one that
# is missing must be named to it.
#   install_deps_check.sh SOURCE_DIR
set -euo pipefail
src="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/admin/info" "$work/admin/updates"
printf '#!/bin/sh\necho 0\n' >"$work/bin/id"
printf '#!/bin/sh\necho "apt-get $*" >>"%s/apt.log"\n' "$work" >"$work/bin/apt-get"
chmod +x "$work/bin/id" "$work/bin/apt-get"
arch="$(dpkg --print-architecture)"
other=s390x
[ "$arch" != s390x ] || other=amd64
# A Build-Depends of ours that this machine has, whose state a row changes.
bd=cmake

stanza() {  # stanza NAME STATUS: a package of the copy in that state
  printf 'Package: %s\nStatus: %s\nPriority: optional\nSection: misc\nMaintainer: t <t@example.org>\n' "$1" "$2"
  printf 'Architecture: all\nVersion: 1\nDescription: a row of install_deps_check\n'
  case "$2" in
    *triggers-pending) echo "Triggers-Pending: vq-trigger" ;;
    *triggers-awaited) echo "Triggers-Awaited: man-db" ;;
  esac
  echo
}
fails=0
# row DEV_LINE STATUS EXPECT: scripts/dev-packages holding DEV_LINE (none
# if empty), the row's package vq-row in STATUS (not listed if "absent";
# "bd:STATUS" puts $bd in STATUS instead); EXPECT is present or missing.
row() {
  local line="$1" status="$2" expect="$3" got
  # dpkg refuses a trigger state without the field that names the trigger.
  awk -v bd="$bd" -v st="${status#bd:}" -v on="${status%%:*}" '
    /^Package: / { pkg = substr($0, 10) }
    /^Status: / && on == "bd" && pkg == bd {
      print "Status: " st
      if (st ~ /triggers-pending/) print "Triggers-Pending: vq-trigger"
      if (st ~ /triggers-awaited/) print "Triggers-Awaited: man-db"
      next
    }
    { print }' /var/lib/dpkg/status >"$work/admin/status"
  case "$status" in
    absent | bd:*) ;;
    *) stanza vq-row "$status" >>"$work/admin/status" ;;
  esac
  printf '%s\n' "$line" >"$work/dev-list"
  rm -f "$work/apt.log"
  PATH="$work/bin:$PATH" DPKG_ADMINDIR="$work/admin" "$src/scripts/install-deps" --dev-list "$work/dev-list" \
    >"$work/out" 2>&1 || { echo "install_deps_check: '$line' '$status': install-deps failed:" >&2; cat "$work/out" >&2; fails=$((fails + 1)); return; }
  got=present
  [ ! -e "$work/apt.log" ] || got=missing
  if [ "$got" != "$expect" ]; then
    echo "install_deps_check: '$line' in state '$status' counts as $got, not $expect:" >&2
    cat "$work/out" "$work/apt.log" 2>/dev/null >&2
    fails=$((fails + 1))
  elif [ "$got" = missing ] && ! grep -Eq "install .*(vq-row|$bd)( |$)|build-dep" "$work/apt.log"; then
    echo "install_deps_check: '$line' '$status': apt-get was not given the package:" >&2
    cat "$work/apt.log" >&2
    fails=$((fails + 1))
  fi
}
row vq-row 'install ok installed' present
row vq-row 'install ok triggers-pending' present
row vq-row 'install ok triggers-awaited' present
row vq-row 'hold ok installed' present
row vq-row 'deinstall ok installed' present
row vq-row 'install ok half-installed' missing
row vq-row 'install ok unpacked' missing
row vq-row 'install ok half-configured' missing
row vq-row 'deinstall ok config-files' missing
row vq-row 'install reinstreq half-installed' missing
row vq-row absent missing
row "vq-row [$arch]" absent missing
row "vq-row [$other $arch]" absent missing
row "vq-row [$other]" absent present
row '' 'bd:install ok installed' present
row '' 'bd:install ok triggers-pending' present
row '' 'bd:install ok triggers-awaited' present
row '' 'bd:hold ok installed' present
row '' 'bd:install ok half-configured' missing
row '' 'bd:deinstall ok config-files' missing
[ "$fails" -eq 0 ] || exit 1
echo "install_deps_check: every package state counts as present or missing as it should"
