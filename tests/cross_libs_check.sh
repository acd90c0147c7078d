#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A cross-built test program, run as ctest runs it, loads its libraries
# from the cross sysroot or the build tree and from nowhere else (not from
# the host's multiarch folders).
#   cross_libs_check.sh SYSROOT BUILD_DIR PROGRAM EMULATOR...
set -euo pipefail
sysroot="$1" build="$2" program="$3"
shift 3
# The dynamic loader lists what it loads instead of running the program.
if [[ "$(basename "$1")" == qemu-* ]]; then
  listed="$("$@" -E LD_TRACE_LOADED_OBJECTS=1 "$program")"
else
  listed="$(LD_TRACE_LOADED_OBJECTS=1 "$@" "$program")"
fi
paths="$(sed -n 's/.*=> \(\/[^ ]*\) .*/\1/p' <<<"$listed")"
[ -n "$paths" ] || { echo "cross_libs_check: the loader listed nothing:" >&2; echo "$listed" >&2; exit 1; }
if grep -v -e "^$sysroot/" -e "^$build/" <<<"$paths"; then
  echo "cross_libs_check: libraries from outside $sysroot and $build (above)" >&2
  exit 1
fi
echo "cross_libs_check: $(wc -l <<<"$paths") libraries, all from $sysroot or the build tree"
