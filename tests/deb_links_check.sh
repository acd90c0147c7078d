#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every symbolic link that one of these packages ships and that points into
# another of them is covered by its Depends: installing the package alone
# must leave no link dangling (libvqhash-dev's libjxlist.so names
# libjxlist1's libjxlist.so.1, so libvqhash-dev must depend on libjxlist1).
# A link to a file that none of them ships fails too.
#   deb_links_check.sh DEB...
set -euo pipefail
declare -A owner
for deb in "$@"; do
  pkg="$(dpkg-deb -f "$deb" Package)"
  while read -r path; do
    owner["$path"]="$pkg"
  done < <(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./|/|')
done
fails=0 links=0
for deb in "$@"; do
  pkg="$(dpkg-deb -f "$deb" Package)"
  # The names Depends gives, without versions or alternatives' bars.
  depends=" $(dpkg-deb -f "$deb" Depends | tr ',|' '\n\n' | sed 's/(.*)//; s/:any//; s/ //g' | paste -sd ' ') "
  while read -r link target; do
    links=$((links + 1))
    link="${link#.}"
    case "$target" in
      /*) resolved="$target" ;;
      *) resolved="$(dirname "$link")/$target" ;;
    esac
    resolved="$(realpath -m "$resolved")"
    to="${owner[$resolved]:-}"
    if [ -z "$to" ]; then
      echo "deb_links_check: $pkg: $link -> $target: no package here ships $resolved" >&2
      fails=$((fails + 1))
    elif [ "$to" != "$pkg" ] && [[ "$depends" != *" $to "* ]]; then
      echo "deb_links_check: $pkg: $link -> $target is in $to, which $pkg does not depend on" >&2
      fails=$((fails + 1))
    fi
  done < <(dpkg-deb --contents "$deb" | awk '$1 ~ /^l/ {print $6, $8}')
done
[ "$fails" -eq 0 ] || exit 1
echo "deb_links_check: $links links in $# packages, each covered by its package's Depends"
