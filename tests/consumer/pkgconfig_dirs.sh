#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The pkg-config files name the real, normalised folders, whether the lib
# and include folders are given relative to the prefix or absolute.
#   pkgconfig_dirs.sh SOURCE_DIR WORK_DIR CMAKE
set -euo pipefail
src="$1" work="$2" cmake="$3"
rm -rf "$work"
fail=0
check() {  # name prefix libdir includedir expected-libdir expected-includedir
  local name="$1" build="$work/$1" stage="$work/$1-stage"
  "$cmake" -S "$src" -B "$build" -G Ninja -DVQ_BUILD_TESTS=OFF -DVQ_BUILD_EXAMPLES=OFF \
    -DCMAKE_INSTALL_PREFIX="$2" -DCMAKE_INSTALL_LIBDIR="$3" -DCMAKE_INSTALL_INCLUDEDIR="$4" >/dev/null
  "$cmake" --build "$build" >/dev/null
  DESTDIR="$stage" "$cmake" --install "$build" >/dev/null
  local pc="$stage$5/pkgconfig"
  for lib in vqhash jxlist; do
    local got_lib got_inc
    got_lib="$(PKG_CONFIG_PATH="$pc" PKG_CONFIG_SYSROOT_DIR= pkg-config --variable=libdir "$lib")"
    got_inc="$(PKG_CONFIG_PATH="$pc" PKG_CONFIG_SYSROOT_DIR= pkg-config --variable=includedir "$lib")"
    if [ "$got_lib" != "$5" ] || [ "$got_inc" != "$6" ]; then
      echo "$name/$lib.pc: libdir '$got_lib' (want '$5'), includedir '$got_inc' (want '$6')"
      fail=1
    fi
    if grep -q '\.\./' "$pc/$lib.pc"; then
      echo "$name/$lib.pc is not normalised:"; cat "$pc/$lib.pc"; fail=1
    fi
    test -e "$stage$6/vqhash/VQ_functions.h" || { echo "$name: no header in $6/vqhash"; fail=1; }
  done
}
check absolute /usr /usr/lib/some-triplet /usr/include /usr/lib/some-triplet /usr/include
check outside /opt/vq /usr/lib/elsewhere /usr/include/elsewhere /usr/lib/elsewhere /usr/include/elsewhere
check relative /opt/vq lib/some-triplet include/ /opt/vq/lib/some-triplet /opt/vq/include
check dotted /opt/vq lib/../lib64 include/x/.. /opt/vq/lib64 /opt/vq/include
exit "$fail"
