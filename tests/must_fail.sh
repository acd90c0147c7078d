#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The checks that guard the build, each run on an input where it must fail:
# a check that cannot fail holds nothing. One row a check: its name, the
# bad input (made here, small), and the words its failure must say. A row
# passes when the check exits non-zero and says them; a row whose tools
# this machine lacks says so and is left out.
#   must_fail.sh SOURCE_DIR BUILD_DIR
# From the build: VQ_MEMCHECK_COMMAND (the memcheck tests' valgrind
# command, its words joined by |) and VQ_INVALID_READ (a program that reads past a
# block and exits 0), where memcheck is on, and VQ_BLOCK_READS
# (exact_blocks_test, where the build reads blocks around keys); VQ_CF_NOTE (the control-flow
# mark, where the target has one).
set -uo pipefail
src="$1" build="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cc="${CC:-cc}"
fails=0 rows=0

# row NAME WORDS COMMAND...: COMMAND must fail, saying WORDS (an extended
# regular expression).
row() {
  local name="$1" words="$2"
  shift 2
  rows=$((rows + 1))
  if "$@" >"$work/out" 2>&1; then
    echo "must_fail: $name: passed a bad input:" >&2
    sed 's/^/  /' "$work/out" >&2
    fails=$((fails + 1))
  elif ! grep -Eq "$words" "$work/out"; then
    echo "must_fail: $name: failed without saying /$words/:" >&2
    sed 's/^/  /' "$work/out" >&2
    fails=$((fails + 1))
  else
    echo "must_fail: $name: fails as it must ($(grep -Em1 "$words" "$work/out" | cut -c1-100))"
  fi
}
lacks() { echo "must_fail: $1: left out: $2"; }
# tree_copy DIR: the source tree in DIR, without its builds and git.
tree_copy() {
  mkdir -p "$1"
  tar -C "$src" --exclude=./build --exclude=./.git --exclude=./.fuzz-corpus -cf - . | tar -C "$1" -xf -
}
verdict() {
  [ "$fails" -eq 0 ] || { echo "must_fail: $fails of $rows checks passed a bad input or failed for another reason" >&2; exit 1; }
  echo "must_fail: each of $rows checks fails on its bad input"
}

# With VQ_MUST_FAIL_PLANTED set, three planted rows alone, so that
# must_fail's own judgement is shown failing (the must_fail_planted test
# expects it to): a check that passes every input, one that fails without
# its words, and one sound check, so that two faulty rows of three fail it.
if [ -n "${VQ_MUST_FAIL_PLANTED:-}" ]; then
  row "planted: a check that cannot fail" 'anything' true
  row "planted: a check that fails without saying why" 'the words it must say' false
  row "planted: a check that fails as it must" 'as it must' sh -c 'echo fails as it must; exit 1'
  verdict
fi

# scripts/test's own judgements, sourced: a matrix build with a failing
# test, a ctest summary that counts failures, a coverage run that held only
# lines to 100%, a tarball whose own run did not skip stage 8.
# shellcheck source=../scripts/test
source "$src/scripts/test"
set +e
mkdir -p "$work/project"
cat >"$work/project/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.16)
project(must_fail NONE)
enable_testing()
add_test(NAME passes COMMAND true)
add_test(NAME fails COMMAND false)
EOF
matrix_in_fixture() { mkdir -p "$work/builds" && (src="$work/project" builds="$work/builds" jobs=2 matrix failing with_cc cc c++ -- -DCMAKE_BUILD_TYPE=Debug); }
row "scripts/test: a matrix build" 'tests failed' matrix_in_fixture
# quiet on a failure whose log no line of its filter matches, under
# errexit and pipefail as in a step: the reason and the log's name shown.
quiet_unmatched() { (set -eo pipefail; quiet "$work/quiet.log" sh -c 'echo the reason itself; exit 3'); }
row "scripts/test: quiet on a log it does not filter" 'the reason itself' quiet_unmatched
printf '95%% tests passed, 1 tests failed out of 21\n' >"$work/ctest.log"
row "scripts/test: the ctest summary" 'tests passed' all_passed "$work/ctest.log"
# Every build's warnings are errors: a fixture that honours VQ_WERROR as
# ours does, with one warning.
mkdir -p "$work/warned"
cat >"$work/warned/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.16)
project(warned C)
add_compile_options(-Wall)
if(VQ_WERROR)
  add_compile_options(-Werror)
endif()
add_executable(warned warned.c)
EOF
printf 'int main(void) { int unused; return 0; }\n' >"$work/warned/warned.c"
werror_in_fixture() { mkdir -p "$work/builds" && (src="$work/warned" builds="$work/builds" jobs=2 configure_targets warned all --); }
row "scripts/test: warnings as errors in its builds" 'unused variable' werror_in_fixture
printf '== line coverage (at least 100%%)\nlines: 100.0%%\n== branch coverage (at least 90%%)\n' >"$work/coverage.log"
row "scripts/test: the coverage default" 'not 100%' coverage_full "$work/coverage.log"
# The package step's summary: each of its two verdicts missing alone.
while IFS='|' read -r what shipped lintian; do
  printf '%s\n%s\n' "$shipped" "$lintian" >"$work/package.log"
  row "scripts/test: the package summary, $what" 'differs from the record, or lintian was not clean' \
    package_summary "$work/package.log"
done <<'ROWS'
what ships differs|shipped: what ships differs from shipped (debs lines; - recorded, + found):|lintian: no error, warning, info, pedantic or experimental tag (the overrides say why)
lintian not clean|shipped: the debs lines (195) are those of shipped|W: libvqhash1: a-tag
ROWS
mkdir -p "$work/unpacked/debian"
row "scripts/test: the tarball's contents" 'holds .git or debian' tarball_clean "$work/unpacked"
# A failing step ends the suite, naming it, even where its caller would
# drop its status; and a function's failing command fails its step.
row "scripts/test: a failing step" "stage 3: 'a step that fails' failed" \
  bash -c 'source "$1"; stage=3; step "a step that fails" false || true; echo "went on"' _ "$src/scripts/test"
row "scripts/test: a step's first command" "'a function' failed" \
  bash -c 'source "$1"; early() { false; true; }; step "a function" early; echo "went on"' _ "$src/scripts/test"
# The plan check, on a docs/testing.md whose plan lacks a step.
if [ -e "$src/docs/testing.md" ]; then
  mkdir -p "$work/plan/docs" "$work/plan/scripts"
  cp "$src/scripts/test" "$work/plan/scripts/"
  grep -v '^1 | abi-check on baselines it must refuse |' "$src/docs/testing.md" >"$work/plan/docs/testing.md"
  row "plan_check.sh: a step the plan lacks" 'is not the plan' "$src/tests/plan_check.sh" "$work/plan"
fi
row "scripts/test: the tarball's skips" 'skipped 8' tarball_skipped \
  "== passed in 9 s: stages 6 ran; skipped: 6's packages (no packaging); 7 (no packaging)"

# memcheck's command, on a program that reads past its block and exits 0.
if [ -n "${VQ_MEMCHECK_COMMAND:-}" ]; then
  IFS='|' read -r -a memcheck <<<"$VQ_MEMCHECK_COMMAND"
  row "memcheck" 'Invalid read' "${memcheck[@]}" "$VQ_INVALID_READ"
  # With no partial loads allowed, on keys in exact heap blocks read by a
  # block path: what the in-bounds builds' memcheck_in_bounds test would
  # report if they read around a key.
  if [ -n "${VQ_BLOCK_READS:-}" ]; then
    row "memcheck without partial loads" 'Invalid read' "${memcheck[@]}" --partial-loads-ok=no "$VQ_BLOCK_READS"
  fi
else
  lacks memcheck "this build has no memcheck tests (VQ_MEMCHECK is off)"
fi

# The ELF checks, on files that break one rule each: libraries of the
# table's exports that need libstdc++ beside the C library, that have an
# initialiser, that import a function not listed, that reach one of their
# own exports through a relocation, that leave imports to be bound lazily;
# an archive that refers to operator new, an archive with one member of two
# unmarked; and the header check on a header that warns, and on one that
# needs C11.
names="$(sed -n '/global:/,/local:/p' "$src/src/main/vqhash.map" | grep -o '^ *[A-Za-z_][A-Za-z0-9_]*;' | tr -d ' ;')"
for n in $names; do echo "void $n(void) {}"; done >"$work/names.c"
# elf_fixture NAME [cc arguments...]: lib NAME.so of the table's exports.
elf_fixture() {
  local name="$1"
  shift
  "$cc" -shared -fPIC -nostartfiles -o "$work/$name.so" -Wl,--version-script="$src/src/main/vqhash.map" \
    -Wl,-soname,libvqhash.so.1 "$@"
}
libc_of() { readelf -dW "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | grep libc; }
elf_row() {  # elf_row WHAT WORDS LIB [options...]
  local what="$1" words="$2" lib="$3"
  shift 3
  row "elf_check.sh: $what" "$words" "$src/tests/elf_check.sh" "$lib" "$src/src/main/vqhash.map" libvqhash.so.1 \
    --needed "$(libc_of "$lib")" --may-import "JX_iterate JX_drop" "$@"
}
if command -v g++ >/dev/null && elf_fixture libneeds "$work/names.c" -Wl,-z,now -Wl,--no-as-needed -lstdc++ 2>"$work/cc.log"; then
  row "elf_check.sh: NEEDED" 'needs' "$src/tests/elf_check.sh" "$work/libneeds.so" "$src/src/main/vqhash.map" \
    libvqhash.so.1 --needed libc.so.6
else
  lacks "elf_check.sh: NEEDED" "no libstdc++ to link a library against"
fi
{ cat "$work/names.c"; echo '__attribute__((constructor)) static void start(void) {}'; } >"$work/init.c"
elf_fixture libinit "$work/init.c" -Wl,-z,now
elf_row "an initialiser" 'initialiser' "$work/libinit.so"
{ cat "$work/names.c"; echo 'extern int puts(const char *); int vq_say(void) { return puts("x"); }'; } >"$work/puts.c"
elf_fixture libputs "$work/puts.c" -Wl,-z,now
elf_row "an import not listed" 'imports puts' "$work/libputs.so"
{ cat "$work/names.c"; echo 'void (*vq_kept)(void) = VQ_set;'; } >"$work/reloc.c"
elf_fixture libreloc "$work/reloc.c" -Wl,-z,now
elf_row "an export reached through a relocation" 'its own VQ_set through a dynamic relocation' "$work/libreloc.so"
elf_fixture liblazy "$work/names.c" -Wl,-z,lazy
elf_row "lazy binding" 'BIND_NOW' "$work/liblazy.so"
# A list operation asked for with libjxlist's version, by linking it.
if [ -e "$build/libjxlist.so" ]; then
  { cat "$work/names.c"; echo 'extern void JX_iterate(void *, void *, void *); void vq_walk(void) { JX_iterate(0, 0, 0); }'; } \
    >"$work/versioned.c"
  elf_fixture libversioned "$work/versioned.c" -Wl,-z,now -Wl,--no-as-needed -L"$build" -ljxlist
  elf_row "a versioned list operation" 'JX_iterate@JXLIST_1.0 with a version' "$work/libversioned.so" \
    --needed libjxlist.so.1 --unversioned "JX_iterate JX_drop"
fi
{
  cat "$work/names.c"
  echo 'extern void *_Znwm(unsigned long);'
  echo '__attribute__((used)) static void *make(void) { return _Znwm(1); }'
} >"$work/new.c"
"$cc" -c -fPIC "$work/new.c" -o "$work/new.o" && ar rc "$work/libnew.a" "$work/new.o"
row "archive_check.sh: the C++ runtime" 'C\+\+ runtime' "$src/tests/archive_check.sh" "$work/libnew.a" "$src/src/main/vqhash.map"
if [ -n "${VQ_CF_NOTE:-}" ] && [ "$(uname -m)" = x86_64 ]; then
  echo 'int vq_marked(void) { return 1; }' >"$work/marked.c"
  echo 'int vq_unmarked(void) { return 2; }' >"$work/unmarked.c"
  "$cc" -c -fcf-protection=full "$work/marked.c" -o "$work/marked.o"
  "$cc" -c -fcf-protection=none "$work/unmarked.c" -o "$work/unmarked.o"
  ar rc "$work/libhalf.a" "$work/marked.o" "$work/unmarked.o"
  row "cf_marks_check.sh: one member unmarked" '1 of 2 objects' "$src/tests/cf_marks_check.sh" "$VQ_CF_NOTE" "$work/libhalf.a"
else
  lacks "cf_marks_check.sh" "no control-flow mark on this target, or not x86-64"
fi
mkdir -p "$work/include"
cp -r "$build/include/vqhash" "$work/include/"
printf '#warning "a header that warns"\n' >>"$work/include/vqhash/VQ_types.h"
row "header_check.sh: a warning" 'a header that warns' "$src/tests/header_check.sh" "$work/include"
rm -rf "$work/include" && mkdir -p "$work/include" && cp -r "$build/include/vqhash" "$work/include/"
printf '#ifndef __cplusplus\n_Noreturn void vq_fixture_stop(void);\n#endif\n' >>"$work/include/vqhash/VQ_types.h"
row "header_check.sh: C99" 'ISO C99 does not support' "$src/tests/header_check.sh" "$work/include"
# Below the minimum, a second error beside the one clear #error.
rm -rf "$work/include" && mkdir -p "$work/include" && cp -r "$build/include/vqhash" "$work/include/"
printf '#if defined(__cplusplus) && __cplusplus < 201103L\n#error a second error\n#endif\n' \
  >>"$work/include/vqhash/vqhash.hpp"
row "header_check.sh: two errors below the minimum" 'does not stop with one clear #error' \
  "$src/tests/header_check.sh" "$work/include"

# without_avx2.sh's two judgements: a program that runs an AVX2
# instruction wherever the processor has it, whatever the C library was
# told (so on Haswell with glibc.cpu.hwcaps=-AVX2), and a probe that names
# a code range in which nothing runs, where some of libvqhash's AVX2 must.
if command -v qemu-x86_64 >/dev/null && [ "$(uname -m)" = x86_64 ]; then
  cat >"$work/avx2.c" <<'EOF'
int main(void) {
    if (__builtin_cpu_supports("avx2")) {
        __asm__ volatile("vpaddb %%ymm0, %%ymm0, %%ymm0\n\tvzeroupper" ::: "xmm0");
    }
    return 0;
}
EOF
  "$cc" -O1 "$work/avx2.c" -o "$work/avx2"
  printf '#include <stdio.h>\nint main(void) { puts("libvqhash code: 0 1"); return 0; }\n' >"$work/empty_probe.c"
  "$cc" "$work/empty_probe.c" -o "$work/empty_probe"
  row "without_avx2.sh: none may run" 'an AVX2 instruction ran on Haswell with glibc' \
    "$src/tests/without_avx2.sh" qemu-x86_64 "$work/empty_probe" "$work/avx2"
  row "without_avx2.sh: some must run" "no AVX2 instruction of libvqhash's ran on Haswell" \
    "$src/tests/without_avx2.sh" qemu-x86_64 "$work/empty_probe" /bin/true
else
  lacks "without_avx2.sh" "no qemu-x86_64 on an x86-64 machine"
fi

# leaf_check.sh on visitors whose reject calls out; cross_libs_check.sh on
# a program that loads the host's C library.
if [ "$(uname -m)" = x86_64 ]; then
  printf 'extern int vq_out(void);\n%s\n' \
    'int seek(void) { return vq_out() + 1; } int set(void) { return vq_out() + 2; } int del(void) { return vq_out() + 3; }' \
    >"$work/visitors.c"
  "$cc" -O2 -shared -fPIC "$work/visitors.c" -o "$work/libvisitors.so"
  row "leaf_check.sh: a reject that calls out" 'sets up a frame, calls out or jumps away' \
    "$src/tests/leaf_check.sh" "$work/libvisitors.so"
  # Each other part of its judgement alone: visitors in assembly whose
  # reject path pushes, moves the stack pointer or jumps away, and ones
  # whose first jmp past the ret is not to visit_rest.
  while IFS='|' read -r what reject after words; do
    {
      echo '.text'
      for fn in seek set del; do
        printf '.globl %s
.type %s, @function
%s:
%b
ret
%b
' "$fn" "$fn" "$fn" "$reject" "$after"
      done
      printf 'visit_rest:
ret
elsewhere:
ret
'
    } >"$work/leaf.s"
    "$cc" -shared -nostdlib "$work/leaf.s" -o "$work/libleaf.so"
    row "leaf_check.sh: $what" "$words" "$src/tests/leaf_check.sh" "$work/libleaf.so"
  done <<'ROWS'
a reject that pushes|push %rbx\npop %rbx|jmp visit_rest|sets up a frame
a reject that moves the stack pointer|sub $8, %rsp\nadd $8, %rsp|jmp visit_rest|sets up a frame
a reject that jumps away|jmp 1f\n1:|jmp visit_rest|sets up a frame
a first jmp past the ret elsewhere|nop|jmp elsewhere\njmp visit_rest|not the one to the blocks
ROWS
fi
row "cross_libs_check.sh: a library of the host" 'from outside' \
  "$src/tests/cross_libs_check.sh" /nonexistent-sysroot "$work" /bin/true env

# .ci/run's own judgement: scripts/test's last line with a stage skipped.
mkdir -p "$work/ci/.ci" "$work/ci/scripts"
cp "$src/.ci/run" "$work/ci/.ci/run"
printf '#!/bin/sh\necho "== passed in 1 s: stages 1 2 3 4 5 6 8 ran; skipped: 7 (needs root)"\n' >"$work/ci/scripts/test"
chmod +x "$work/ci/scripts/test"
row ".ci/run: a skipped stage" 'does not name stages 1 2 3 4 5 6 7 8' env -u VQ_TEST_STAGES bash "$work/ci/.ci/run"
printf '#!/bin/sh\necho "scripts/test: stage 2: %s failed (exit status 1)"\necho "== passed in 1 s: stages 1 2 3 4 5 6 7 8 ran"\n' \
  "'a step'" >"$work/ci/scripts/test"
row ".ci/run: a failed step" 'a step of scripts/test failed' env -u VQ_TEST_STAGES bash "$work/ci/.ci/run"
# A failure in the log above a last line that names every stage as run,
# and a last line that names every stage as run yet one as skipped.
while IFS='|' read -r what line words; do
  printf '#!/bin/sh\necho "%s"\necho "== passed in 1 s: stages 1 2 3 4 5 6 7 8 ran%s"\n' \
    "${line%%;*}" "$(sed -n 's/^[^;]*//p' <<<"$line")" >"$work/ci/scripts/test"
  row ".ci/run: $what" "$words" env -u VQ_TEST_STAGES bash "$work/ci/.ci/run"
done <<'ROWS'
a ctest summary with a failure|99% tests passed, 1 tests failed out of 216|the log shows a failed test
a failed test|12/40 Test #7: table_test ***Failed 0.1 sec|the log shows a failed test
every stage run and one skipped|-- stage 8; skipped: 7 (no packaging)|and only them, as run
ROWS

# What ships: a record that lacks one line of what a component installs,
# and two packages, one with a link into the other that it does not depend
# on.
if [ -e "$build/CMakeCache.txt" ] && grep -q '^install vqhash-dev: share/man/man7/' "$src/abi/shipped"; then
  grep -v '^install vqhash-dev: share/man/man7/' "$src/abi/shipped" >"$work/shipped"
  row "scripts/shipped: the install record" '^\+install vqhash-dev: share/man/man7/' \
    env VQ_SHIPPED_RECORD="$work/shipped" "$src/scripts/shipped" check install "$build"
fi
if command -v dpkg-deb >/dev/null; then
  for p in vq-target vq-linker; do
    mkdir -p "$work/$p/DEBIAN" "$work/$p/usr/lib"
    printf 'Package: %s\nVersion: 1\nArchitecture: all\nMaintainer: t <t@example.org>\nDescription: a fixture\n' "$p" \
      >"$work/$p/DEBIAN/control"
  done
  echo x >"$work/vq-target/usr/lib/libvqtarget.so.1"
  ln -s libvqtarget.so.1 "$work/vq-linker/usr/lib/libvqtarget.so"
  dpkg-deb -b --root-owner-group "$work/vq-target" "$work/target.deb" >/dev/null
  dpkg-deb -b --root-owner-group "$work/vq-linker" "$work/linker.deb" >/dev/null
  # Each against a record of its own lines, so that only the link fails it.
  for debs in "target.deb linker.deb|a link's Depends|does not depend on" "linker.deb|a link into no package|no package here ships"; do
    IFS='|' read -r names what words <<<"$debs"
    read -r -a files <<<"$names"
    files=("${files[@]/#/$work/}")
    "$src/scripts/shipped" debs "${files[@]}" >"$work/own-record" 2>/dev/null
    row "scripts/shipped: $what" "$words" env VQ_SHIPPED_RECORD="$work/own-record" "$src/scripts/shipped" check debs "${files[@]}"
  done
else
  lacks "scripts/shipped: links" "dpkg-deb is not installed"
fi

# pkg-config files: a libdir that names a sibling of the prefix as if it
# were inside it.
mkdir -p "$work/pc"
printf 'prefix=/opt/vq\nlibdir=${prefix}x/lib\nincludedir=${prefix}/include\nName: vqhash\nDescription: d\nVersion: 1\n' \
  >"$work/pc/vqhash.pc"
row "pkgconfig_dirs.sh: a folder beside the prefix" 'prefix' \
  "$src/tests/consumer/pkgconfig_dirs.sh" --inspect "$work/pc" vqhash /opt/vqx/lib /opt/vq/include
# And each folder wrong alone, the other as expected.
while IFS='|' read -r what libdir includedir words; do
  printf 'prefix=/opt/vq\nlibdir=%s\nincludedir=%s\nName: vqhash\nDescription: d\nVersion: 1\n' "$libdir" \
    "$includedir" >"$work/pc/vqhash.pc"
  row "pkgconfig_dirs.sh: $what" "$words" \
    "$src/tests/consumer/pkgconfig_dirs.sh" --inspect "$work/pc" vqhash /opt/vq/lib /opt/vq/include
done <<'ROWS'
another libdir|${prefix}/lib64|${prefix}/include|libdir '/opt/vq/lib64'
another includedir|${prefix}/lib|${prefix}/inc|includedir '/opt/vq/inc'
ROWS

# gdb_check.sh on the demo with the printers not loaded; man_check.py on a
# page whose synopsis differs from the header.
if [ -x "$build/tests/gdb_demo" ] && command -v gdb >/dev/null; then
  row "gdb_check.sh: no printers" 'not shown as its keys and values' \
    "$src/tests/consumer/gdb_check.sh" "$build/tests/gdb_demo" -iex 'set auto-load python-scripts off'
  # The printers loaded by hand, not auto-loaded: everything shows, and
  # only the auto-load judgement fails.
  for printers in "$build"/libvqhash.so.*-gdb.py; do
    row "gdb_check.sh: printers not auto-loaded" 'the printers were not auto-loaded' \
      "$src/tests/consumer/gdb_check.sh" "$build/tests/gdb_demo" -iex 'set auto-load python-scripts off' \
      -iex "source $printers"
  done
else
  lacks "gdb_check.sh" "no gdb, or this build has no gdb_demo"
fi
# demo_gdb.sh on a page whose session says another count of keys.
if [ -x "$build/examples/wordfreq" ] && gdb --version >/dev/null 2>&1; then
  sed 's/^\$1 = VQ_hash_table with [0-9]* keys/$1 = VQ_hash_table with 7 keys/' "$src/docs/man/man7/vqhash.7vqhash" \
    >"$work/vqhash.7vqhash"
  row "demo_gdb.sh: a page that says otherwise" 'prints otherwise than the page says' \
    "$src/tests/demo_gdb.sh" "$work/vqhash.7vqhash" "$build" "$build/examples/wordfreq"
else
  lacks "demo_gdb.sh" "no gdb, or this build has no demo"
fi
if command -v python3 >/dev/null && command -v man >/dev/null; then
  cp -r "$src/docs/man" "$work/man"
  sed -i 's/^\.Fn VQ_get "VQ_hash_table table" "char \*key"/.Fn VQ_get "VQ_hash_table table" "const char *key"/' \
    "$work/man/man3/VQ_get.3vqhash"
  row "man_check.py: a synopsis unlike the header" "VQ_get: the page does not show" \
    python3 "$src/tests/consumer/man_check.py" "$work/man" "$build/include/vqhash"
fi

# install_deps_check.sh on an install-deps that never asks apt-get for
# anything, and on one that always does; package_state.sh on a package
# check that ends early, saying nothing.
mkdir -p "$work/deps/scripts" "$work/deps-all/scripts"
printf '#!/bin/sh\nexit 0\n' >"$work/deps/scripts/install-deps"
printf '#!/bin/sh\napt-get install vq-row cmake\n' >"$work/deps-all/scripts/install-deps"
chmod +x "$work/deps/scripts/install-deps" "$work/deps-all/scripts/install-deps"
if command -v dpkg-query >/dev/null; then
  row "install_deps_check.sh: a missing package" 'counts as present, not missing' \
    "$src/tests/install_deps_check.sh" "$work/deps"
  row "install_deps_check.sh: a present package" 'counts as missing, not present' \
    "$src/tests/install_deps_check.sh" "$work/deps-all"
  mkdir -p "$work/pkg/tests" "$work/pkg/scripts" "$work/pkg/debian"
  cp "$src/tests/package_state.sh" "$work/pkg/tests/"
  printf 'Source: vq-fixture\n\nPackage: vq-fixture-never-installed\n' >"$work/pkg/debian/control"
  printf '#!/bin/sh\necho "package check: built"\n' >"$work/pkg/scripts/package"
  chmod +x "$work/pkg/scripts/package"
  row "package_state.sh: a check that ends early" 'ended without installing and using' "$work/pkg/tests/package_state.sh"
else
  lacks "install_deps_check.sh, package_state.sh" "dpkg is not installed"
fi

# subproject.sh on a tree that builds one program more than the libraries.
if [ -e "$build/CMakeCache.txt" ]; then
  tree_copy "$work/sub"
  printf 'file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/extra.c "int main(void) { return 0; }\\n")\n%s\n' \
    'add_executable(vq_extra ${CMAKE_CURRENT_BINARY_DIR}/extra.c)' >>"$work/sub/CMakeLists.txt"
  row "subproject.sh: a program of ours built" "built programs '.*vq_extra" \
    "$src/tests/consumer/subproject.sh" add_subdirectory "$work/sub" "$work/sub-build" cmake
fi

# The documents, in a copy of the tree: a page that points at one of ours
# in another section, and a README path that no script writes.
if command -v python3 >/dev/null; then
  tree_copy "$work/tree"
  cp -r "$work/tree" "$work/tree2"
  sed -i 's/^\.Xr VQ_set 3vqhash/.Xr VQ_set 3/' "$work/tree/docs/man/man3/VQ_get.3vqhash"
  row "docs_check.py: an .Xr" 'Xr VQ_set 3 names no page' python3 "$src/tests/docs_check.py" "$work/tree" "$build" "$cc"
  sed -i 's|\./build/package/\*\.deb|./build/*.deb|' "$work/tree2/README.md"
  row "docs_check.py: a README path" 'build/\*\.deb is no path' python3 "$src/tests/docs_check.py" "$work/tree2" "$build" "$cc"
  # scripts/lint on a source of the tree's that is not formatted.
  cp -r "$work/tree" "$work/tree3"
  echo 'int  vq_unformatted ( void ){return 0;}' >>"$work/tree3/src/main/cpu_features.c"
  row "scripts/lint: formatting" 'code should be clang-formatted' "$work/tree3/scripts/lint" "$build"
else
  lacks "docs_check.py" "python3 is not installed"
fi

verdict
