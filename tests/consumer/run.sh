#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds and runs one consumer against an installed tree.
#   run.sh pkgconfig|cmake|own|man PREFIX WORKDIR
# PREFIX is the install prefix (/usr for the Debian packages).
set -euo pipefail
mode="$1" prefix="$2" work="$3"
here="$(cd "$(dirname "$0")" && pwd)"
mkdir -p "$work"
pcdir="$(dirname "$(find "$prefix"/lib* -maxdepth 3 -name vqhash.pc -path '*pkgconfig*' 2>/dev/null | head -n 1)")"
export PKG_CONFIG_PATH="$pcdir${PKG_CONFIG_PATH:+:$PKG_CONFIG_PATH}"
libdir="$(pkg-config --variable=libdir vqhash)"
cc="${CC:-cc}"
case "$mode" in
  pkgconfig)
    # shellcheck disable=SC2046
    "$cc" -std=c11 -Wall -Wextra -Werror "$here/consumer.c" -o "$work/consumer" \
      $(pkg-config --cflags --libs vqhash jxlist) -Wl,-rpath,"$libdir"
    "$work/consumer" ;;
  own)
    # shellcheck disable=SC2046
    "$cc" -std=c11 -Wall -Wextra -Werror "$here/own_list.c" -o "$work/own_list" \
      $(pkg-config --cflags --libs vqhash) -Wl,-rpath,"$libdir"
    "$work/own_list" ;;
  cmake)
    cmake -S "$here/cmake" -B "$work/cmake" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
    cmake --build "$work/cmake" >/dev/null
    "$work/cmake/consumer" ;;
  man)
    # Every page lints clean and shows its function as the header declares it.
    mandir="$prefix/share/man"
    incdir="$(pkg-config --variable=includedir vqhash)/vqhash"
    # Our pages, as installed: compressed or not (Debian's are), .so stubs
    # and links skipped.
    for src in "$here"/../../docs/man/*.[0-9]; do
      name="$(basename "$src")"
      page="$mandir/man${name##*.}/$name"
      [ -e "$page" ] || page="$page.gz"
      [ -e "$page" ] || { echo "not installed: $name" >&2; exit 1; }
      [ -L "$page" ] && continue
      zcat -f "$page" | grep -q '^\.so ' && continue
      mandoc -T lint -W warning "$page"
    done
    python3 "$here/man_check.py" "$mandir" "$incdir" ;;
  *) echo "usage: run.sh pkgconfig|cmake|own|man PREFIX WORKDIR" >&2; exit 2 ;;
esac
