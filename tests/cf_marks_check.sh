#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every file named carries the control-flow protection property NOTE, as
# readelf -n shows it (for instance "x86 feature: IBT, SHSTK"); an archive,
# in each of its objects. A process loses shadow stacks and branch tracking
# as soon as it loads one object without them.
#   cf_marks_check.sh NOTE FILE...
set -euo pipefail
note="$1"
shift
fails=0
for file in "$@"; do
  # readelf -n prints one "File:" line per archive member; count the members
  # and the properties.
  notes="$(readelf -nW "$file")"
  members="$(grep -c '^File: ' <<<"$notes" || true)"
  [ "$members" -gt 0 ] || members=1
  marked="$(grep -cF "Properties: $note" <<<"$notes" || true)"
  if [ "$marked" -ne "$members" ]; then
    echo "cf_marks: $(basename "$file"): $marked of $members objects carry '$note'" >&2
    fails=$((fails + 1))
  else
    echo "cf_marks: $(basename "$file"): $note"
  fi
done
[ "$fails" -eq 0 ]
