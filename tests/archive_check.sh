#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The shape of a static archive, read with readelf:
#   archive_check.sh ARCHIVE VERSION_SCRIPT [UNDEFINED...]
# Its objects define as global or weak exactly the names that VERSION_SCRIPT
# makes global, with default visibility (COMDAT group signatures aside,
# below); every other symbol is local, since
# a static link binds a program's name to a global of the archive whatever
# its visibility; the
# names UNDEFINED are left undefined; nothing refers to the C++ runtime or
# the unwinder; and no object has a static constructor or destructor.
set -euo pipefail
archive="$1" map="$2"
shift 2
fail() { echo "archive_check: $(basename "$archive"): $1" >&2; exit 1; }
# ppc64le marks functions with a local entry point "[<localentry>: 8]", an
# extra field: taken out, every line has the usual columns.
symbols="$(readelf -sW "$archive" | sed 's/\[<localentry>: [0-9]*\] //')"
want="$(sed -n '/global:/,/local:/p' "$map" | grep -o '^ *[A-Za-z_][A-Za-z0-9_]*;' | tr -d ' ;' | sort)"
# The signatures of COMDAT groups (i386's __x86.get_pc_thunk.* helpers) are
# left out: every copy of a group is the same code, and the final link keeps
# one, so such a name is no name of ours.
groups="$(readelf -gW "$archive" | sed -n "s/^COMDAT group section \[ *[0-9]*\] \`[^']*' \[\(.*\)\].*/\1/p" | sort -u)"
have="$(awk '$7 != "UND" && ($5 == "GLOBAL" || $5 == "WEAK") {print $8}' <<<"$symbols" | sort -u |
  comm -23 - <(printf '%s\n' "$groups"))"
[ "$have" = "$want" ] || fail "defines '$(echo $have)' as global, not '$(echo $want)'"
hidden="$(awk '$7 != "UND" && ($5 == "GLOBAL" || $5 == "WEAK") && $6 != "DEFAULT" {print $8}' <<<"$symbols" |
  sort -u | comm -23 - <(printf '%s\n' "$groups"))"
[ -z "$hidden" ] || fail "defines '$(echo $hidden)' as global without default visibility"
undefined="$(awk '$7 == "UND" && $8 != "" {print $8}' <<<"$symbols" | sort -u)"
for name in "$@"; do
  grep -qx "$name" <<<"$undefined" || fail "$name is not left undefined"
  ! grep -qx "$name" <<<"$have" || fail "$name is defined"
done
if grep -E '^(_Z|__cxa_|__gxx_|_Unwind_)' <<<"$undefined"; then
  fail "refers to the C++ runtime or the unwinder"
fi
if readelf -SW "$archive" | grep -Eq ' \.(init_array|fini_array|ctors|dtors|preinit_array)'; then
  fail "has a static constructor or destructor"
fi
echo "archive_check: $(basename "$archive"): defines $(echo $want | wc -w) public names; ok"
