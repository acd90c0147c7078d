#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The shape of a built library, read with the host's readelf, for targets
# where the GoogleTest ELF checks cannot be built (no C++ runtime):
#   elf_check.sh LIBRARY VERSION_SCRIPT NEEDED...
# Exports exactly the names that VERSION_SCRIPT makes global, each as the
# default version of the script's version node, needs exactly the libraries
# NEEDED, and has no initialiser or finaliser.
set -euo pipefail
lib="$1" map="$2"
shift 2
fail() { echo "elf_check: $(basename "$lib"): $1" >&2; exit 1; }
node="$(sed -n 's/^\([A-Z][A-Z0-9_.]*\) {$/\1/p' "$map")"
[ -n "$node" ] || fail "$(basename "$map") names no version node"
want="$(sed -n '/global:/,/local:/p' "$map" | grep -o '^ *[A-Za-z_][A-Za-z0-9_]*;' | tr -d ' ;' | sed "s/\$/@@$node/" | sort)"
# The exports with their versions; the node's own marker (an absolute
# symbol named after it) is no function.
have="$(readelf --dyn-syms -W "$lib" | awk '$7 != "UND" && $7 != "ABS" && ($5 == "GLOBAL" || $5 == "WEAK") && $6 == "DEFAULT" {print $8}' | sort -u)"
[ "$have" = "$want" ] || fail "exports '$(echo $have)', not '$(echo $want)'"
needed="$(readelf -d -W "$lib" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort)"
[ "$needed" = "$(printf '%s\n' "$@" | sort)" ] || fail "needs '$(echo $needed)', not '$*'"
if readelf -d -W "$lib" | grep -Eq '\((INIT|FINI|INIT_ARRAY|FINI_ARRAY|PREINIT_ARRAY)\)'; then
  fail "has an initialiser or finaliser"
fi
echo "elf_check: $(basename "$lib"): exports $(echo $want | wc -w) names, needs $*: ok"
