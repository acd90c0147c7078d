#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The shape of a built shared library, read with readelf (any target's
# file, 32- or 64-bit, of either byte order):
#   elf_check.sh LIBRARY VERSION_SCRIPT SONAME [option...]
#     --needed NAME        a library it must need (repeat: exactly these)
#     --may-import NAMES   the only names it may import (space-separated)
#     --must-import NAMES  names it must import
#     --unversioned NAMES  imports it must ask for by name alone
#     --program FILE       a program linked against it, which must record
#                          the version node it needs
# Always: it exports exactly the names that VERSION_SCRIPT makes global,
# each as the default version of the script's one version node; has the
# SONAME; runs nothing at load or unload (no initialiser or finaliser);
# has no text relocations; binds every import at load (BIND_NOW); is not
# linked -Bsymbolic, and reaches none of its own exports through a dynamic
# relocation, so that a program's function of the same name cannot
# capture the library's own calls.
set -euo pipefail
lib="$1" map="$2" soname="$3"
shift 3
needed_want=() may="" must="" unversioned="" program=""
while [ $# -gt 0 ]; do
  case "$1" in
    --needed) needed_want+=("$2") ;;
    --may-import) may="$2" ;;
    --must-import) must="$2" ;;
    --unversioned) unversioned="$2" ;;
    --program) program="$2" ;;
    *) echo "elf_check: unknown option $1" >&2; exit 2 ;;
  esac
  shift 2
done
name="$(basename "$lib")"
fail() { echo "elf_check: $name: $1" >&2; exit 1; }
words() { echo $1; }  # one line, single spaces
node="$(sed -n 's/^\([A-Z][A-Z0-9_.]*\) {$/\1/p' "$map")"
[ -n "$node" ] || fail "$(basename "$map") names no version node"
exports="$(sed -n '/global:/,/local:/p' "$map" | grep -o '^ *[A-Za-z_][A-Za-z0-9_]*;' | tr -d ' ;' | sort)"
# The symbols, the name last and the section before it: a version index
# "(N)" after the name is dropped, and extra columns such as ppc64el's
# "[<localentry>: 8]" do not shift them.
syms="$(readelf --dyn-syms -W "$lib" | sed 's/ ([0-9]*)$//')"
dynamic="$(readelf -d -W "$lib")"
# The exports with their versions; the node's own marker (an absolute
# symbol named after it) is no function.
have="$(awk 'NF >= 8 && $(NF-1) != "UND" && $(NF-1) != "ABS" && ($5 == "GLOBAL" || $5 == "WEAK") && $6 == "DEFAULT" {print $NF}' <<<"$syms" | sort -u)"
[ "$have" = "$(sed "s/\$/@@$node/" <<<"$exports")" ] ||
  fail "exports '$(words "$have")', not '$(words "$exports")' each @@$node"
needed="$(sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' <<<"$dynamic" | sort)"
[ "$needed" = "$(printf '%s\n' "${needed_want[@]}" | sort)" ] || fail "needs '$(words "$needed")', not '${needed_want[*]}'"
[ "$(sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p' <<<"$dynamic")" = "$soname" ] || fail "its SONAME is not $soname"
if grep -Eq '\((INIT|FINI|INIT_ARRAY|FINI_ARRAY|PREINIT_ARRAY)\)' <<<"$dynamic"; then
  fail "has an initialiser or finaliser"
fi
grep -Eq '\(TEXTREL\)|TEXTREL' <<<"$dynamic" && fail "has text relocations"
grep -Eq '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*NOW' <<<"$dynamic" || fail "does not bind its imports at load (BIND_NOW)"
grep -Eq '\(SYMBOLIC\)|\(FLAGS\).*SYMBOLIC' <<<"$dynamic" && fail "is linked -Bsymbolic"
relocated="$(readelf -rW "$lib" | awk 'NF >= 5 && $1 ~ /^[0-9a-f]+$/ {print $5}' | sed 's/@.*//' | sort -u)"
for e in $exports; do
  grep -qx "$e" <<<"$relocated" && fail "reaches its own $e through a dynamic relocation"
done
# Imports: name, and name@VERSION where the import asks for one.
imports="$(awk 'NF >= 8 && $(NF-1) == "UND" {print $NF}' <<<"$syms" | sort -u)"
for i in $imports; do
  bare="${i%%@*}"
  if [ -n "$may" ] && [[ " $may " != *" $bare "* ]]; then
    fail "imports $bare, which is not among '$may'"
  fi
  if [[ " $unversioned " == *" $bare "* ]] && [ "$i" != "$bare" ]; then
    fail "asks for $i with a version, not by name alone"
  fi
done
for m in $must; do
  sed 's/@.*//' <<<"$imports" | grep -qx "$m" || fail "does not import $m"
done
if [ -n "$program" ]; then
  readelf -V -W "$program" | grep -A1 "File: $soname" | grep -q "Name: $node" ||
    fail "$(basename "$program") does not record that it needs $node of $soname"
fi
echo "elf_check: $name: exports $(wc -w <<<"$exports") names under $node, needs ${needed_want[*]}, imports $(wc -w <<<"$imports"): ok"
