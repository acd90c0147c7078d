#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds and runs one consumer against an installed tree.
#   run.sh pkgconfig|cmake|own|as-needed|meson|man PREFIX WORKDIR
# Exits 77 (skipped) when a tool that a mode needs is not installed.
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
    # Built with hidden visibility, as many projects build: the list
    # operations it defines must still reach libvqhash.
    # shellcheck disable=SC2046
    "$cc" -std=c11 -Wall -Wextra -Werror -fvisibility=hidden "$here/own_list.c" -o "$work/own_list" \
      $(pkg-config --cflags --libs vqhash) -Wl,-rpath,"$libdir"
    "$work/own_list" ;;
  as-needed)
    # With -Wl,--as-needed, under each linker, the list library must stay
    # on the link line, whatever order the packages are named in, and the
    # programs must start.
    for ld in bfd gold lld; do
      if ! echo 'int main(void){return 0;}' | "$cc" -x c - -fuse-ld="$ld" -o "$work/probe-$ld" 2>/dev/null; then
        echo "linker $ld not installed: skipped"; exit 77
      fi
      for order in "vqhash jxlist" "jxlist vqhash"; do
        exe="$work/consumer-$ld-${order// /-}"
        # shellcheck disable=SC2046
        "$cc" -std=c11 -Wall -Wextra -Werror "$here/consumer.c" -o "$exe" $(pkg-config --cflags vqhash) \
          -fuse-ld="$ld" -Wl,--as-needed $(pkg-config --libs $order) -Wl,-rpath,"$libdir"
        readelf -d "$exe" | grep -q 'NEEDED.*libjxlist' || { echo "$ld, $order: libjxlist dropped" >&2; exit 1; }
        "$exe" >/dev/null || { echo "$ld, $order: does not run" >&2; exit 1; }
        echo "pkg-config $order, ld.$ld, --as-needed: ok"
      done
      cmake -S "$here/cmake" -B "$work/cmake-$ld" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
        -DCMAKE_EXE_LINKER_FLAGS="-fuse-ld=$ld -Wl,--as-needed" >/dev/null
      cmake --build "$work/cmake-$ld" >/dev/null
      readelf -d "$work/cmake-$ld/consumer" | grep -q 'NEEDED.*libjxlist' || { echo "cmake, $ld: libjxlist dropped" >&2; exit 1; }
      "$work/cmake-$ld/consumer" >/dev/null
      echo "cmake vqhash::vqhash vqhash::jxlist, ld.$ld, --as-needed: ok"
    done ;;
  meson)
    command -v meson >/dev/null || { echo "meson not installed: skipped"; exit 77; }
    rm -rf "$work/meson"
    CC="$cc" meson setup "$work/meson" "$here" >/dev/null
    meson compile -C "$work/meson" >/dev/null
    readelf -d "$work/meson/consumer" | grep -q 'NEEDED.*libjxlist' || { echo "meson: libjxlist dropped" >&2; exit 1; }
    LD_LIBRARY_PATH="$libdir" "$work/meson/consumer" ;;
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
  *) echo "usage: run.sh pkgconfig|cmake|own|as-needed|meson|man PREFIX WORKDIR" >&2; exit 2 ;;
esac
