#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The gdb session that vqhash(7vqhash) shows on the demo, run as written
# (the build folder and the program put in place of the source tree's) and
# compared with what the page says it prints, addresses aside.
#   demo_gdb.sh PAGE BUILD_DIR PROGRAM
# Exits 77 (skipped) when gdb or its Python support is missing.
set -euo pipefail
page="$1" build="$2" program="$3"
gdb --version >/dev/null 2>&1 || { echo "gdb not installed, or does not run: skipped"; exit 77; }
gdb -nx -batch -ex 'python print("python ok")' 2>/dev/null | grep -q "python ok" ||
  { echo "gdb has no Python: skipped"; exit 77; }
session="$(sed -n '/^\.\\" gdb-session:begin/,/^\.\\" gdb-session:end/p' "$page" | sed '1,2d;$d' | sed '$d')"
[ -n "$session" ] || { echo "demo_gdb: $page has no gdb session" >&2; exit 1; }
# The command: the lines up to the first that prints, roff's \e a backslash.
command="$(sed -n '/^\$[0-9]/q;p' <<<"$session" | sed 's/\\e/\\/g')"
expected="$(grep '^\$[0-9]' <<<"$session")"
command="${command//\$PWD\/build\/demo\/examples\/wordfreq/$program}"
command="${command//\$PWD\/build\/demo/$build}"
command="${command//build\/demo\/examples\/wordfreq/$program}"
got="$(bash -c "$command" || true)"
mask() { sed 's/0x[0-9a-f]*/0x…/g'; }
if [ "$(mask <<<"$got")" != "$(mask <<<"$expected")" ]; then
  echo "demo_gdb: the session prints otherwise than the page says:" >&2
  echo "ran: $command" >&2
  diff <(mask <<<"$expected") <(mask <<<"$got") >&2 || true
  exit 1
fi
echo "demo_gdb: the page's session prints what it says"
