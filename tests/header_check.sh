#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every public header compiles on its own, as a user's file includes it
# (<vqhash/X.h>), warning-free with -Werror under strict flags:
#  - the C headers as C99 and C11, and as C++11 and C++20;
#  - vqhash.hpp as C++11 and C++20, its templates instantiated;
#  - VQ_table.h in C++ with VQ_OMIT_VISITORS beside `using namespace std;`
#    and set<int>, which without it is ambiguous;
# with gcc and g++ (their strict warnings) and with clang++ -Weverything
# less the list below. Below the stated minimums the headers stop with one
# clear #error that names the standard to use, and nothing else: vqhash.hpp
# under C++98, VQ_functions.h and VQ_table.h under C89 and C++98.
#   header_check.sh INCLUDE_DIR
set -euo pipefail
inc="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# The C headers, as the build tree or an install has them.
c_headers="$(cd "$inc/vqhash" && ls -- *.h)"
c_flags=(-Wall -Wextra -pedantic -Wcast-qual -Wstrict-prototypes -Wmissing-prototypes)
gxx_flags=(-Wall -Wextra -pedantic -Wold-style-cast -Wzero-as-null-pointer-constant -Wuseless-cast -Wshadow)
# clang's -Weverything, less what does not apply: compatibility with C++98
# (the headers need C++11 or later).
clangxx_flags=(-Weverything -Wno-c++98-compat -Wno-c++98-compat-pedantic)
fails=0 runs=0
try() {  # try COMPILER STD FILE FLAGS...
  local compiler="$1" std="$2" file="$3"
  shift 3
  command -v "$compiler" >/dev/null || return 0
  runs=$((runs + 1))
  if ! "$compiler" "-std=$std" "$@" -Werror -fsyntax-only -I"$inc" "$file" >"$work/out" 2>&1; then
    echo "header_check: $compiler -std=$std $(head -n 1 "$file"):" >&2
    cat "$work/out" >&2
    fails=$((fails + 1))
  fi
}
for h in $c_headers; do
  # A declaration after the include: a header of macros alone (VQ_version.h)
  # would otherwise leave the file empty, which -pedantic rejects.
  printf '#include <vqhash/%s>\ntypedef int vq_header_check;\n' "$h" >"$work/$h.c"
  cp "$work/$h.c" "$work/$h.cpp"
  for std in c99 c11; do
    try gcc "$std" "$work/$h.c" "${c_flags[@]}"
    try clang "$std" "$work/$h.c" "${c_flags[@]}"
  done
  for std in c++11 c++20; do
    try g++ "$std" "$work/$h.cpp" "${gxx_flags[@]}"
    try clang++ "$std" "$work/$h.cpp" "${clangxx_flags[@]}"
  done
done
cat >"$work/hpp.cpp" <<'CPP'
#include <vqhash/vqhash.hpp>
template class vqhash::table<int>;
template class vqhash::table<const char>;
template class vqhash::table<void>;
template class vqhash::unique_table<int>;
template class vqhash::unique_table<void>;
CPP
for std in c++11 c++20; do
  try g++ "$std" "$work/hpp.cpp" "${gxx_flags[@]}"
  try clang++ "$std" "$work/hpp.cpp" "${clangxx_flags[@]}"
done
# The C header in C++ beside `using namespace std;`: the documented remedy,
# VQ_OMIT_VISITORS, compiles; without it, set<int> is ambiguous, which is
# what the remedy is for.
omit_cpp() {  # omit_cpp FILE [DEFINE]
  { [ -z "${2:-}" ] || echo "#define $2"
    printf '#include <vqhash/VQ_table.h>\n#include <set>\nusing namespace std;\n'
    printf 'set<int> vq_header_check_set;\n'; } >"$1"
}
omit_cpp "$work/omit.cpp" VQ_OMIT_VISITORS
omit_cpp "$work/no-omit.cpp"
for std in c++11 c++20; do
  try g++ "$std" "$work/omit.cpp" -Wall -Wextra -pedantic
  try clang++ "$std" "$work/omit.cpp" -Wall -Wextra -pedantic
done
if command -v g++ >/dev/null; then
  runs=$((runs + 1))
  if g++ -std=c++11 -fsyntax-only -I"$inc" "$work/no-omit.cpp" >"$work/out" 2>&1 || ! grep -q ambiguous "$work/out"; then
    echo "header_check: set<int> beside VQ_table.h and using namespace std is not ambiguous: the remedy tests nothing" >&2
    fails=$((fails + 1))
  fi
fi
# Below the minimums: the one #error, and nothing else.
below() {  # below COMPILER STD FILE MESSAGE
  command -v "$1" >/dev/null || return 0
  runs=$((runs + 1))
  if "$1" "-std=$2" -pedantic -Werror -fsyntax-only -I"$inc" "$3" >"$work/out" 2>&1 || ! grep -qF "$4" "$work/out" ||
    [ "$(grep -c 'error:' "$work/out")" -ne 1 ]; then
    echo "header_check: $1 -std=$2 $(head -n 1 "$3") does not stop with one clear #error:" >&2
    cat "$work/out" >&2
    fails=$((fails + 1))
  fi
}
printf '#include <vqhash/vqhash.hpp>\ntypedef int vq_header_check;\n' >"$work/hpp-only.cpp"
for compiler in g++ clang++; do
  below "$compiler" c++98 "$work/hpp-only.cpp" "vqhash.hpp needs C++11 or later (-std=c++11)"
  for h in VQ_functions.h VQ_table.h; do
    below "$compiler" c++98 "$work/$h.cpp" "$h needs C99 or later (-std=c99), or C++11 or later (-std=c++11)"
  done
done
for compiler in gcc clang; do
  for h in VQ_functions.h VQ_table.h; do
    below "$compiler" c89 "$work/$h.c" "$h needs C99 or later (-std=c99), or C++11 or later (-std=c++11)"
  done
done
echo "header_check: $((runs - fails)) passed, $fails failed"
[ "$fails" -eq 0 ]
