#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The pkg-config files name the real, normalised folders, whether the lib
# and include folders are given relative to the prefix or absolute; a
# folder is written from ${prefix} only where it lies inside the prefix.
#   pkgconfig_dirs.sh SOURCE_DIR WORK_DIR CMAKE
#   pkgconfig_dirs.sh --inspect PC_DIR NAME LIBDIR INCLUDEDIR
#                     (one installed NAME.pc against the folders expected)
set -euo pipefail
fail=0
inspect() {  # inspect PC_DIR NAME LIBDIR INCLUDEDIR
  local pc="$1" lib="$2" got_lib got_inc
  got_lib="$(PKG_CONFIG_PATH="$pc" PKG_CONFIG_SYSROOT_DIR= pkg-config --variable=libdir "$lib")"
  got_inc="$(PKG_CONFIG_PATH="$pc" PKG_CONFIG_SYSROOT_DIR= pkg-config --variable=includedir "$lib")"
  if [ "$got_lib" != "$3" ] || [ "$got_inc" != "$4" ]; then
    echo "$pc/$lib.pc: libdir '$got_lib' (want '$3'), includedir '$got_inc' (want '$4')"
    fail=1
  fi
  # ${prefix} followed by anything but a slash names a sibling folder,
  # which moves with the prefix when pkg-config relocates the file.
  if grep -Eq '^(libdir|includedir)=.*\$\{prefix\}[^/]' "$pc/$lib.pc"; then
    echo "$pc/$lib.pc names a folder beside the prefix through \${prefix}:"; cat "$pc/$lib.pc"; fail=1
  fi
}
if [ "$1" = --inspect ]; then
  inspect "$2" "$3" "$4" "$5"
  exit "$fail"
fi
src="$1" work="$2" cmake="$3"
rm -rf "$work"
check() {  # name prefix libdir includedir expected-libdir expected-includedir
  local name="$1" build="$work/$1" stage="$work/$1-stage"
  "$cmake" -S "$src" -B "$build" -G Ninja -DVQ_BUILD_TESTS=OFF -DVQ_BUILD_EXAMPLES=OFF \
    -DCMAKE_INSTALL_PREFIX="$2" -DCMAKE_INSTALL_LIBDIR="$3" -DCMAKE_INSTALL_INCLUDEDIR="$4" >/dev/null
  "$cmake" --build "$build" >/dev/null
  DESTDIR="$stage" "$cmake" --install "$build" >/dev/null
  for lib in vqhash jxlist; do
    inspect "$stage$5/pkgconfig" "$lib" "$5" "$6"
    test -e "$stage$6/vqhash/VQ_functions.h" || { echo "$name: no header in $6/vqhash"; fail=1; }
  done
}
check absolute /usr /usr/lib/some-triplet /usr/include /usr/lib/some-triplet /usr/include
check outside /opt/vq /usr/lib/elsewhere /usr/include/elsewhere /usr/lib/elsewhere /usr/include/elsewhere
check relative /opt/vq lib/some-triplet include/ /opt/vq/lib/some-triplet /opt/vq/include
check dotted /opt/vq lib/../lib64 include/x/.. /opt/vq/lib64 /opt/vq/include
check sibling /opt/vq /opt/vqx/lib /opt/vq/include /opt/vqx/lib /opt/vq/include
exit "$fail"
