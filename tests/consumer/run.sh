#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds and runs one consumer against an installed tree.
#   run.sh MODE PREFIX WORKDIR
# MODE: pkgconfig, cmake, own, jxlist-alone, static, headers, as-needed,
# meson, go, rust, man, docs, examples or gdb.
# Exits 77 (skipped) when a tool that a mode needs is not installed, or
# does not run (a name on PATH that cannot start, such as a rustup shim
# with no toolchain, counts as missing). With VQ_BUILD_DEPENDS_ONLY=1 (the
# package build's tests) no tool beyond what building the package needs
# counts: the compiler, CMake, Ninja, pkg-config and GNU ld.
# PREFIX is the install prefix (/usr for the Debian packages).
set -euo pipefail
mode="$1" prefix="$2" work="$3"
here="$(cd "$(dirname "$0")" && pwd)"
mkdir -p "$work"
pcdir="$(dirname "$(find "$prefix"/lib* -maxdepth 3 -name '*.pc' -path '*pkgconfig*' 2>/dev/null | head -n 1)")"
export PKG_CONFIG_PATH="$pcdir${PKG_CONFIG_PATH:+:$PKG_CONFIG_PATH}"
pc_any=vqhash
[ -e "$pcdir/vqhash.pc" ] || pc_any=jxlist
libdir="$(pkg-config --variable=libdir "$pc_any")"
cc="${CC:-cc}"
# runs TOOL [ARGUMENTS...]: TOOL starts and answers ARGUMENTS (--version
# by default) with success; never in a package build's tests.
runs() {
  [ "${VQ_BUILD_DEPENDS_ONLY:-0}" != 1 ] || return 1
  local tool="$1"
  shift
  [ $# -gt 0 ] || set -- --version
  "$tool" "$@" >/dev/null 2>&1
}
# keeps_jxlist WHAT FILE: FILE records libjxlist as needed, or this fails.
keeps_jxlist() { readelf -d "$2" | grep -q 'NEEDED.*libjxlist' || { echo "$1: libjxlist dropped" >&2; exit 1; }; }
# have_linker LD: the compiler links a program with -fuse-ld=LD.
# GNU ld (bfd) is the compiler's own; any other is a tool beyond the build.
have_linker() {
  { [ "$1" = bfd ] || [ "${VQ_BUILD_DEPENDS_ONLY:-0}" != 1 ]; } &&
    echo 'int main(void){return 0;}' | "$cc" -x c - -fuse-ld="$1" -o "$work/probe-$1" 2>/dev/null
}
# components NAME... / no_components NAME...: find_package(vqhash
# COMPONENTS NAME...) succeeds, or fails, against this prefix.
components() {
  rm -rf "$work/components"
  cmake -S "$here/components" -B "$work/components" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" -DVQ_COMPONENTS="$*" \
    -DVQ_CHECK_TARGETS=ON >/dev/null ||
    { echo "find_package(vqhash COMPONENTS $*) fails" >&2; exit 1; }
}
# The failure must be for the reason sought: the package's own config
# found, and it saying that a required component is missing, or, with
# VQ_EXPECT_WORDS, those words.
no_components() {
  local words="${VQ_EXPECT_WORDS:-set vqhash_FOUND to FALSE}"
  rm -rf "$work/components"
  if cmake -S "$here/components" -B "$work/components" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" -DVQ_COMPONENTS="$*" \
    >"$work/components.log" 2>&1 || ! tr -s ' \n' ' ' <"$work/components.log" | grep -qF "$words"; then
    echo "find_package(vqhash REQUIRED COMPONENTS $*) does not fail saying '$words':" >&2
    cat "$work/components.log" >&2
    exit 1
  fi
}
vqhash_headers() {  # the vqhash headers named in compiler output made with -H
  sed -n 's/^\.\+ //p' | grep -E '/(VQ_|JX_|vqhash\.hpp)' || true
}
check_read() {  # check_read WHAT HEADERS: every one of HEADERS is in this prefix
  [ -n "$2" ] || { echo "$1: read no vqhash header" >&2; exit 1; }
  if grep -v "^$(realpath "$prefix")/" <<<"$(xargs -n1 realpath <<<"$2")" >&2; then
    echo "$1: read headers from outside $prefix (above)" >&2
    exit 1
  fi
  echo "$1: $(wc -l <<<"$2") headers, all from $prefix"
}
# cc_in_prefix ARGUMENTS...: "$cc" ARGUMENTS, failing when it reads a header
# of ours from anywhere but this prefix: a host with our packages installed
# must not stand in for a file that the prefix under test lacks.
cc_in_prefix() {
  if ! "$cc" -H "$@" 2>"$work/cc-H.log"; then
    grep -v '^\.' "$work/cc-H.log" >&2
    return 1
  fi
  check_read "$cc" "$(vqhash_headers <"$work/cc-H.log")" >/dev/null
}
# prefix_has FILE...: each file, relative to the prefix's include/vqhash, is
# there; for the consumers built by CMake, Meson or Go, which would find a
# host's copy in /usr/include all the same.
prefix_has() {
  local f
  for f in "$@"; do
    [ -e "$(pkg-config --variable=includedir "$pc_any")/vqhash/$f" ] ||
      { echo "$f is not installed in $prefix" >&2; exit 1; }
  done
}
case "$mode" in
  pkgconfig)
    # shellcheck disable=SC2046
    cc_in_prefix -std=c11 -Wall -Wextra -Werror "$here/consumer.c" -o "$work/consumer" \
      $(pkg-config --cflags --libs vqhash jxlist) -Wl,-rpath,"$libdir"
    "$work/consumer" ;;
  own)
    # Built with hidden visibility, as many projects build: the list
    # operations it defines must still reach libvqhash.
    # shellcheck disable=SC2046
    cc_in_prefix -std=c11 -Wall -Wextra -Werror -fvisibility=hidden "$here/own_list.c" -o "$work/own_list" \
      $(pkg-config --cflags --libs vqhash) -Wl,-rpath,"$libdir"
    "$work/own_list"
    # Loaded with dlopen instead, as list-library.md says: exported with
    # -rdynamic, the program's list operations serve libvqhash; without it,
    # libvqhash does not load, naming one.
    for export in "" -rdynamic; do
      # shellcheck disable=SC2046
      cc_in_prefix -std=c11 -Wall -Wextra -Werror -fvisibility=hidden -DOWN_LIST_DLOPEN $export "$here/own_list.c" \
        -o "$work/own_dlopen" $(pkg-config --cflags vqhash) -ldl -Wl,-rpath,"$libdir"
      if [ -z "$export" ]; then
        ! "$work/own_dlopen" 2>"$work/own_dlopen.log" && grep -q "undefined symbol: JX_" "$work/own_dlopen.log" ||
          { echo "dlopen without -rdynamic: libvqhash loads, or fails for another reason" >&2; exit 1; }
      else
        "$work/own_dlopen"
      fi
    done
    components vqhash
    # Where vqhash is installed alone, CMake finds no jxlist.
    [ -e "$pcdir/jxlist.pc" ] ||
      VQ_EXPECT_WORDS="component 'jxlist' is not installed here" no_components jxlist ;;
  jxlist-alone)
    # The list library's runtime and development parts alone: its header
    # and library serve the conformance check, and CMake finds jxlist but
    # not vqhash.
    ! test -e "$pcdir/vqhash.pc" || { echo "vqhash.pc is installed with jxlist alone" >&2; exit 1; }
    # shellcheck disable=SC2046
    cc_in_prefix -std=c11 -Wall -Wextra -Werror "$here/../list_conformance.c" -o "$work/list_conformance" \
      $(pkg-config --cflags --libs jxlist) -Wl,-rpath,"$libdir"
    "$work/list_conformance"
    components jxlist
    VQ_EXPECT_WORDS="install components 'vqhash' and 'vqhash-dev' install it" no_components vqhash ;;
  static)
    # The archives: a fully static program (-static, the C library too)
    # from pkg-config --static, and one through the CMake targets.
    # shellcheck disable=SC2046
    cc_in_prefix -std=c11 -Wall -Wextra -Werror -static "$here/consumer.c" -o "$work/consumer-static" \
      $(pkg-config --static --cflags --libs vqhash jxlist)
    readelf -d "$work/consumer-static" | grep -q NEEDED && { echo "-static: the program needs shared libraries" >&2; exit 1; }
    "$work/consumer-static" >/dev/null
    echo "pkg-config --static vqhash jxlist, -static: ok"
    # Position-independent: the archives go whole into a shared library.
    "$cc" -shared -o "$work/libwrapped.so" -Wl,--whole-archive "$libdir/libvqhash.a" "$libdir/libjxlist.a" \
      -Wl,--no-whole-archive
    echo "the archives linked into a shared library: ok"
    # The static targets in either order, under each linker: GNU ld and gold
    # read an archive once, in the order named.
    for ld in bfd gold lld; do
      if ! have_linker "$ld"; then
        echo "linker $ld not installed: the static targets not linked with it"
        continue
      fi
      for order in "vqhash::vqhash_static;vqhash::jxlist_static" "vqhash::jxlist_static;vqhash::vqhash_static"; do
        rm -rf "$work/cmake-static"
        cmake -S "$here/cmake" -B "$work/cmake-static" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
          -DVQ_CONSUMER_LINK="$order" -DCMAKE_EXE_LINKER_FLAGS="-fuse-ld=$ld" >/dev/null
        cmake --build "$work/cmake-static" >/dev/null
        readelf -d "$work/cmake-static/consumer" | grep -q 'NEEDED.*lib\(vqhash\|jxlist\)' &&
          { echo "cmake: the static targets link the shared libraries" >&2; exit 1; }
        "$work/cmake-static/consumer" >/dev/null
        echo "cmake ${order/;/ }, ld.$ld: ok"
      done
    done ;;
  headers)
    # Every include form of the documentation, with nothing but the flags of
    # the .pc file or of the CMake target, reads this prefix's headers, even
    # where another copy sits in a system folder (VQ_DECOY_INCLUDE: /usr/include
    # with the Debian packages installed; else a decoy made here, searched
    # as a system folder, whose headers stop the compiler).
    decoy="${VQ_DECOY_INCLUDE:-}"
    extra=()
    # The public headers, as the prefix has them installed.
    incdir="$(pkg-config --variable=includedir vqhash)/vqhash"
    mapfile -t headers < <(cd "$incdir" && ls)
    # Under /usr the headers are themselves in the system folder: no decoy.
    if [ -z "$decoy" ] && [ "$prefix" != /usr ]; then
      decoy="$work/decoy/include"
      mkdir -p "$decoy/vqhash"
      for h in "${headers[@]}"; do
        echo "#error \"the decoy $h was read\"" >"$decoy/vqhash/$h"
      done
      extra=(-isystem "$decoy")
    fi
    # C reads the C headers; C++ reads them all.
    for h in "${headers[@]}"; do
      [ "$h" = vqhash.hpp ] || echo "#include <vqhash/$h>"
    done >"$work/forms.c"
    printf '#include <vqhash/%s>\n' "${headers[@]}" >"$work/forms.cpp"
    # shellcheck disable=SC2046
    check_read "pkg-config, C" "$("$cc" -std=c99 -H -fsyntax-only "$work/forms.c" "${extra[@]}" \
      $(pkg-config --cflags vqhash) 2>&1 >/dev/null | vqhash_headers)"
    # shellcheck disable=SC2046
    check_read "pkg-config, C++" "$("${CXX:-c++}" -std=c++11 -H -fsyntax-only "$work/forms.cpp" "${extra[@]}" \
      $(pkg-config --cflags vqhash) 2>&1 >/dev/null | vqhash_headers)"
    printf '#include <VQ_table.h>\nint main(void) { return 0; }\n' >"$work/short_form.c"
    rm -rf "$work/cmake-headers"
    cmake -S "$here/cmake" -B "$work/cmake-headers" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
      -DCMAKE_CXX_FLAGS="-H ${extra[*]}" -DVQ_CONSUMER_SHORT_FORM="$work/short_form.c" >/dev/null
    check_read "CMake target, C++" "$(cmake --build "$work/cmake-headers" --target consumer -- -v 2>&1 | vqhash_headers)"
    # The one form: a header named without its folder is not found through
    # the .pc file or the CMake target.
    not_found="VQ_table.h: No such file|'VQ_table.h' file not found"  # gcc's words, clang's
    # shellcheck disable=SC2046
    if "$cc" -std=c99 -fsyntax-only "$work/short_form.c" $(pkg-config --cflags vqhash jxlist) >"$work/short.log" 2>&1 ||
      ! grep -Eq "$not_found" "$work/short.log"; then
      echo "pkg-config: #include <VQ_table.h> does not fail as it should:" >&2
      cat "$work/short.log" >&2
      exit 1
    fi
    if cmake --build "$work/cmake-headers" --target short_form >"$work/short.log" 2>&1 ||
      ! grep -Eq "$not_found" "$work/short.log"; then
      echo "CMake target: #include <VQ_table.h> does not fail as it should:" >&2
      cat "$work/short.log" >&2
      exit 1
    fi
    echo "#include <VQ_table.h>: not found through pkg-config or the CMake target, as it should be" ;;
  as-needed)
    # Under each linker, with the user's -Wl,--as-needed and with
    # -Wl,--no-as-needed, the list library must stay on the link line,
    # whatever order the packages are named in, and the programs must start;
    # and the libraries named after ours (libm, and a library of no use to
    # the program) must keep the state the user gave: dropped under
    # --as-needed, kept under --no-as-needed.
    echo 'int vq_unused(void) { return 1; }' >"$work/unused.c"
    "$cc" -shared -fPIC "$work/unused.c" -o "$work/libvqunused.so"
    after=(-L"$work" -lvqunused -lm)
    # expect_after WHAT FILE STATE: libm and libvqunused are NEEDED exactly
    # when STATE is --no-as-needed.
    expect_after() {
      local n
      n="$(readelf -d "$2" | grep -cE 'NEEDED.*(libm\.so|libvqunused\.so)' || true)"
      if [ "$3" = --no-as-needed ] && [ "$n" -ne 2 ]; then
        echo "$1: the libraries after ours were dropped under --no-as-needed" >&2; exit 1
      elif [ "$3" = --as-needed ] && [ "$n" -ne 0 ]; then
        echo "$1: the libraries after ours were kept under --as-needed:" >&2; readelf -d "$2" | grep NEEDED >&2; exit 1
      fi
    }
    # linked WHAT FILE KIND: FILE needs libjxlist (shared), or neither of
    # our libraries (static); and it starts by its own run path.
    linked() {
      if [ "$3" = shared ]; then
        keeps_jxlist "$1" "$2"
      elif readelf -d "$2" | grep -q 'NEEDED.*lib\(vqhash\|jxlist\)'; then
        echo "$1: a static link needs our shared libraries" >&2; exit 1
      fi
      "$2" >/dev/null || { echo "$1: does not start" >&2; exit 1; }
      echo "$1: ok"
    }
    # tools LD STATE KIND: CMake's targets and its pkg-config module, Meson
    # through pkg-config and through the CMake package, and libtool, each
    # linking shared or static libraries. CMake's pkg-config module imports
    # shared flags alone; libtool's static case is a static library of the
    # user's (libwrap.a) over our shared ones, whose program names our
    # packages in its own LDADD too, as vqhash(7vqhash) says it must.
    tools() {
      local ld="$1" state="$2" kind="$3" targets="vqhash::jxlist;vqhash::vqhash" static=false
      [ "$kind" = shared ] || { targets="vqhash::jxlist_static;vqhash::vqhash_static" static=true; }
      rm -rf "$work/tool"
      cmake -S "$here/cmake" -B "$work/tool" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" -DVQ_CONSUMER_LINK="$targets" \
        -DCMAKE_EXE_LINKER_FLAGS="-fuse-ld=$ld -Wl,$state" >/dev/null
      cmake --build "$work/tool" >/dev/null
      linked "cmake ${targets/;/ }, ld.$ld, $state" "$work/tool/consumer" "$kind"
      if [ "$kind" = shared ]; then
        rm -rf "$work/tool"
        cmake -S "$here/cmake" -B "$work/tool" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" -DVQ_CONSUMER_PKGCONFIG=ON \
          -DCMAKE_EXE_LINKER_FLAGS="-fuse-ld=$ld -Wl,$state" >/dev/null
        cmake --build "$work/tool" >/dev/null
        linked "cmake pkg_check_modules, ld.$ld, $state" "$work/tool/consumer" "$kind"
      fi
      if runs meson; then
        local asneeded=true
        [ "$state" = --as-needed ] || asneeded=false
        for lookup in pkg-config cmake; do
          rm -rf "$work/tool"
          CC="$cc" CC_LD="$ld" meson setup "$work/tool" "$here" -Dlookup="$lookup" -Dstatic="$static" \
            -Dcmake_prefix_path="$prefix" -Db_asneeded="$asneeded" -Drpath="$libdir" >/dev/null
          meson compile -C "$work/tool" >/dev/null
          linked "meson, dependency() by $lookup, static: $static, ld.$ld, $state" "$work/tool/consumer" "$kind"
        done
      fi
      if runs autoreconf && runs libtoolize; then
        local shared=--enable-shared app_libs=''
        [ "$kind" = shared ] || { shared=--disable-shared app_libs='$(VQHASH_LIBS)'; }
        rm -rf "$work/tool"
        cp -r "$work/libtool" "$work/tool"
        # As vqhash(7vqhash) says for a prefix the loader does not search:
        # the run path in LDFLAGS, and no other environment.
        (cd "$work/tool" && CC="$cc" ./configure "$shared" LDFLAGS="-fuse-ld=$ld -Wl,$state -Wl,-rpath,$libdir" \
          >/dev/null && make APP_LIBS="$app_libs" >"$work/tool.log" 2>&1) ||
          { cat "$work/tool.log" >&2; echo "libtool $shared, ld.$ld, $state: the build fails" >&2; exit 1; }
        # Shared, the program is libtool's wrapper, and libwrap.so needs libjxlist.
        local what="libtool PKG_CHECK_MODULES $shared, ld.$ld, $state" needs="$work/tool/app"
        [ "$kind" = static ] || needs="$work/tool/.libs/libwrap.so"
        keeps_jxlist "$what" "$needs"
        "$work/tool/app" >/dev/null || { echo "$what: does not start" >&2; exit 1; }
        echo "$what: ok"
      fi
    }
    if runs autoreconf && runs libtoolize; then
      rm -rf "$work/libtool"
      cp -r "$here/libtool" "$work/libtool"
      (cd "$work/libtool" && autoreconf -i >/dev/null 2>&1) || { echo "libtool: autoreconf fails" >&2; exit 1; }
    fi
    # The symptoms vqhash(7vqhash) lists under "When a program does not
    # start": a hand-written line under --as-needed, with gold and lld,
    # drops libjxlist; and, from a prefix the loader does not search, a
    # program without the run path does not find libvqhash.
    for ld in gold lld; do
      have_linker "$ld" || continue
      "$cc" "$here/consumer.c" -o "$work/dropped-$ld" $(pkg-config --cflags vqhash) -fuse-ld="$ld" -Wl,--as-needed \
        -L"$libdir" -lvqhash -ljxlist -Wl,-rpath,"$libdir"
      ! "$work/dropped-$ld" >"$work/dropped.log" 2>&1 && grep -q "undefined symbol: JX_" "$work/dropped.log" ||
        { cat "$work/dropped.log" >&2; echo "ld.$ld, a hand-written line: not the symptom the page lists" >&2; exit 1; }
      echo "ld.$ld, --as-needed -lvqhash -ljxlist: stops on an undefined JX_ symbol, as the page says"
    done
    if [ "$prefix" != /usr ]; then
      # shellcheck disable=SC2046
      "$cc" "$here/consumer.c" -o "$work/no-rpath" $(pkg-config --cflags --libs vqhash jxlist)
      ! "$work/no-rpath" >"$work/no-rpath.log" 2>&1 &&
        grep -q "libvqhash.so.1: cannot open shared object file" "$work/no-rpath.log" ||
        { cat "$work/no-rpath.log" >&2; echo "no run path: not the symptom the page lists" >&2; exit 1; }
      echo "no run path: libvqhash.so.1 not found, as the page says"
    fi
    for ld in bfd gold lld; do
      if ! have_linker "$ld"; then
        echo "linker $ld not installed: skipped"; exit 77
      fi
      for state in --as-needed --no-as-needed; do
        for order in "vqhash jxlist" "jxlist vqhash"; do
          exe="$work/consumer-$ld$state-${order// /-}"
          # shellcheck disable=SC2046
          cc_in_prefix -std=c11 -Wall -Wextra -Werror "$here/consumer.c" -o "$exe" $(pkg-config --cflags vqhash) \
            -fuse-ld="$ld" -Wl,"$state" $(pkg-config --libs $order) "${after[@]}" -Wl,-rpath,"$libdir"
          keeps_jxlist "$ld, $order" "$exe"
          expect_after "pkg-config $order, ld.$ld, $state" "$exe" "$state"
          LD_LIBRARY_PATH="$work" "$exe" >/dev/null || { echo "$ld, $order: does not run" >&2; exit 1; }
          echo "pkg-config $order, ld.$ld, $state, libraries after ours as the user left them: ok"
        done
        rm -rf "$work/cmake-$ld"
        cmake -S "$here/cmake" -B "$work/cmake-$ld" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
          -DCMAKE_EXE_LINKER_FLAGS="-fuse-ld=$ld -Wl,$state" -DCMAKE_CXX_STANDARD_LIBRARIES="${after[*]}" >/dev/null
        cmake --build "$work/cmake-$ld" >/dev/null
        keeps_jxlist "cmake, $ld" "$work/cmake-$ld/consumer"
        expect_after "cmake, ld.$ld, $state" "$work/cmake-$ld/consumer" "$state"
        LD_LIBRARY_PATH="$work" "$work/cmake-$ld/consumer" >/dev/null
        echo "cmake vqhash::vqhash vqhash::jxlist, ld.$ld, $state: ok"
      done
      # The build tools that sort, merge or move link items, each with the
      # user's --as-needed and --no-as-needed, shared and static: a shared
      # link must keep libjxlist, a static one take the archives, and the
      # program must start.
      for state in --as-needed --no-as-needed; do
        for kind in shared static; do
          tools "$ld" "$state" "$kind"
        done
      done
    done ;;
  examples)
    # Every installed example builds with the command at its top (those
    # that name a file of the reader's own aside) and runs.
    exdir="$(dirname "$(find "$prefix/share/doc" -path '*/examples/wordfreq.c' | head -n 1)")"
    [ -d "$exdir" ] || { echo "no installed examples" >&2; exit 1; }
    cp "$exdir"/* "$work/"
    n=0
    for src in "$work"/*.c; do
      while read -r cmd; do
        (cd "$work" && CC="$cc" bash -c "${cmd/#cc /\$CC }") || { echo "$(basename "$src"): '$cmd' fails" >&2; exit 1; }
        exe="$(sed -n 's/.* -o \([^ ]*\).*/\1/p' <<<"$cmd")"
        (cd "$work" && LD_LIBRARY_PATH="$libdir" "./$exe" >/dev/null) || { echo "$exe fails" >&2; exit 1; }
        echo "$(basename "$src"): $cmd: ok"
        n=$((n + 1))
      done < <(sed -n '1,/\*\//s/^ \*   \(cc .*\)$/\1/p' "$src" | grep -v your_ | sed 's/ *\*\/$//')
    done
    [ "$n" -ge 3 ] || { echo "only $n example commands found" >&2; exit 1; }
    if runs python3; then
      LD_LIBRARY_PATH="$libdir" python3 "$work/vqhash_ctypes.py"
    else
      echo "python3 not installed: vqhash_ctypes.py not run"
    fi ;;
  gdb)
    # The printers are auto-loaded with the installed library. gdb looks in
    # its own data folder (/usr/share/gdb/auto-load) by itself; for any
    # other prefix it is told where, as a user would be.
    # shellcheck disable=SC2046
    cc_in_prefix -std=c11 -g -O0 "$here/../gdb_demo.c" -o "$work/gdb_demo" $(pkg-config --cflags --libs vqhash jxlist) \
      -Wl,-rpath,"$libdir"
    extra=()
    if [ "$prefix" != /usr ]; then
      extra=(-iex "add-auto-load-scripts-directory $prefix/share/gdb/auto-load" -iex "add-auto-load-safe-path $prefix")
    fi
    "$here/gdb_check.sh" "$work/gdb_demo" "${extra[@]}" ;;
  meson)
    runs meson || { echo "meson not installed, or does not run: skipped"; exit 77; }
    rm -rf "$work/meson"
    prefix_has VQ_functions.h VQ_types.h VQ_version.h
    CC="$cc" meson setup "$work/meson" "$here" >/dev/null
    meson compile -C "$work/meson" >/dev/null
    keeps_jxlist meson "$work/meson/consumer"
    LD_LIBRARY_PATH="$libdir" "$work/meson/consumer" ;;
  rust)
    # The build.rs of vqhash(7vqhash), with rustc's own linker settings (it
    # links with --as-needed), built offline with no crates.
    runs cargo || { echo "cargo not installed, or does not run: skipped"; exit 77; }
    prefix_has VQ_functions.h
    rm -rf "$work/rust"
    cp -r "$here/rust" "$work/rust"
    (cd "$work/rust" && CARGO_TARGET_DIR="$work/rust/target" cargo build --offline --quiet) ||
      { echo "cargo build failed" >&2; exit 1; }
    exe="$work/rust/target/debug/vqhash-consumer"
    keeps_jxlist rust "$exe"
    "$exe"
    # Where pkg-config finds no vqhash.pc, the build says so.
    (cd "$work/rust" && touch build.rs && PKG_CONFIG_PATH="$work/none" PKG_CONFIG_LIBDIR="$work/none" \
      CARGO_TARGET_DIR="$work/rust/target" cargo build --offline --quiet >"$work/rust.log" 2>&1) &&
      { echo "cargo build without vqhash.pc succeeded" >&2; exit 1; }
    grep -q "pkg-config finds no vqhash.pc" "$work/rust.log" ||
      { cat "$work/rust.log" >&2; echo "cargo build without vqhash.pc: not said so" >&2; exit 1; }
    echo "rust: ok, and a missing vqhash.pc is named" ;;
  go)
    # cgo with the #cgo lines of vqhash(7vqhash), as the page gives them and
    # with no environment setting: every flag must be one cgo allows.
    runs go version || { echo "go not installed, or does not run: skipped"; exit 77; }
    prefix_has VQ_table.h VQ_functions.h VQ_types.h
    rm -rf "$work/go"
    mkdir -p "$work/go"
    page="$here/../../docs/man/man7/vqhash.7vqhash"
    grep '^// #cgo ' "$page" >"$work/go/cgo-lines"
    [ -s "$work/go/cgo-lines" ] || { echo "vqhash(7vqhash) gives no #cgo line" >&2; exit 1; }
    sed -e "/^\/\/ @CGO_LINES@$/{r $work/go/cgo-lines" -e 'd}' "$here/go/main.go" >"$work/go/main.go"
    (cd "$work/go" && env -u CGO_LDFLAGS_ALLOW GO111MODULE=off GOPATH="$work/go/path" GOCACHE="$work/go/cache" CC="$cc" \
      go build -o consumer-go main.go)
    keeps_jxlist go "$work/go/consumer-go"
    LD_LIBRARY_PATH="$libdir" "$work/go/consumer-go" ;;
  cmake)
    prefix_has vqhash.hpp VQ_table.h VQ_functions.h VQ_types.h
    cmake -S "$here/cmake" -B "$work/cmake" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
    cmake --build "$work/cmake" >/dev/null
    "$work/cmake/consumer"
    # The version rule: any 1.x serves a request for 1 or 1.0; a request
    # for an older major (0.9) or a newer one (2) is refused, for the
    # version's reason.
    for version in 1 1.0; do
      rm -rf "$work/version"
      cmake -S "$here/components" -B "$work/version" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" -DVQ_VERSION="$version" \
        -DVQ_COMPONENTS="vqhash;jxlist" >/dev/null || { echo "find_package(vqhash $version) fails" >&2; exit 1; }
    done
    for version in 0.9 2; do
      rm -rf "$work/version"
      if cmake -S "$here/components" -B "$work/version" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" -DVQ_VERSION="$version" \
        -DVQ_COMPONENTS="vqhash;jxlist" >"$work/version.log" 2>&1 ||
        ! tr -s ' \n' ' ' <"$work/version.log" | grep -q 'The following configuration files were considered but not accepted'; then
        echo "find_package(vqhash $version) does not fail as it should:" >&2
        cat "$work/version.log" >&2
        exit 1
      fi
    done
    echo "find_package(vqhash 1) and (vqhash 1.0) succeed, (vqhash 0.9) and (vqhash 2) fail: ok"
    # A component the package does not have is named in the failure.
    VQ_EXPECT_WORDS="has no component 'bogus'" no_components "vqhash;bogus"
    echo "find_package(vqhash COMPONENTS bogus) fails naming bogus: ok"
    # Asked for as optional, it leaves the package found, and is named.
    rm -rf "$work/components"
    cmake -S "$here/components" -B "$work/components" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" -DVQ_COMPONENTS=vqhash \
      -DVQ_OPTIONAL=bogus >"$work/components.log" 2>&1 && grep -q "no component 'bogus'" "$work/components.log" ||
      { cat "$work/components.log" >&2; echo "find_package(vqhash OPTIONAL_COMPONENTS bogus) fails or is silent" >&2; exit 1; }
    echo "find_package(vqhash OPTIONAL_COMPONENTS bogus) is found, naming bogus: ok" ;;
  man)
    # Every page lints clean and shows its function as the header declares it.
    runs mandoc -T utf8 /dev/null || { echo "mandoc not installed, or does not run: skipped"; exit 77; }
    for tool in man mandb apropos python3; do
      runs "$tool" || { echo "$tool not installed, or does not run: skipped"; exit 77; }
    done
    mandir="$prefix/share/man"
    incdir="$(pkg-config --variable=includedir vqhash)/vqhash"
    # Our pages, as installed: compressed or not (Debian's are), .so stubs
    # and links skipped.
    for src in "$here"/../../docs/man/man[37]/*.[0-9]vqhash; do
      name="$(basename "$src")"
      ext="${name##*.}"
      page="$mandir/man${ext:0:1}/$name"
      [ -e "$page" ] || page="$page.gz"
      [ -e "$page" ] || { echo "not installed: $name" >&2; exit 1; }
      [ -L "$page" ] && continue
      zcat -f "$page" | grep -q '^\.so ' && continue
      # The release is named in each page's footer, put in at build time.
      zcat -f "$page" | grep -q "^\.Os vqhash $(pkg-config --modversion vqhash)" ||
        { echo "$name: its .Os line names no version, or another than $(pkg-config --modversion vqhash)" >&2; exit 1; }
      # mandoc knows only the standard sections; the suffix is ours.
      if mandoc -T lint -W warning "$page" 2>&1 | grep -v 'unknown manual section: Dt .* [37]vqhash' | grep .; then
        exit 1
      fi
    done
    # man finds them by name, and by the section number alone.
    for q in "VQ_set" "3 VQ_set" "seek" "3 set" "7 vqhash" "VQ_hash_element" "vqhash::table"; do
      # shellcheck disable=SC2086
      man -M "$mandir" -w $q >/dev/null || { echo "man $q: not found" >&2; exit 1; }
    done
    # In the source tree, as the README and docs/install.md say, man -M docs/man shows every
    # page by name, an alias (a .so request, which man -l cannot follow
    # from another folder) as the page it names.
    for src in "$here"/../../docs/man/man[37]/*.[0-9]vqhash; do
      name="$(basename "$src")"
      (cd / && man -M "$here/../../docs/man" "${name##*.}" "${name%.*}" 2>&1) | grep -q "^NAME" ||
        { echo "man -M docs/man ${name%.*}: not shown" >&2; exit 1; }
    done
    # man -k vqhash lists every page: index our pages alone, apart from the
    # system's, and ask apropos.
    rm -rf "$work/index"
    for sec in 3 7; do
      mkdir -p "$work/index/man$sec"
      cp -P "$mandir/man$sec/"*."${sec}vqhash"* "$work/index/man$sec/"
    done
    mandb -q "$work/index" >/dev/null 2>&1 || true
    listed="$(apropos -M "$work/index" vqhash)"
    for src in "$here"/../../docs/man/man[37]/*.[0-9]vqhash; do
      name="$(basename "$src")"
      grep -qF "${name%.*} (${name##*.})" <<<"$listed" || { echo "man -k vqhash does not list ${name%.*}" >&2; exit 1; }
    done
    python3 "$here/man_check.py" "$mandir" "$incdir" ;;
  docs)
    # Every document that an installed header or manual page sends readers
    # to is installed: each NAME.md they name in the documentation folder,
    # and each file a page names with .Pa in it or in its examples/ folder.
    docdir="$prefix/share/doc/libvqhash-dev"
    [ -d "$docdir" ] || docdir="$prefix/share/doc/vqhash"
    [ -d "$docdir" ] || { echo "no documentation folder under $prefix/share/doc" >&2; exit 1; }
    incdir="$(pkg-config --variable=includedir vqhash)/vqhash"
    pages=("$prefix"/share/man/man[37]/*vqhash*)
    texts="$(cat "$incdir"/* && zcat -f "${pages[@]}")"
    mapfile -t named < <({
      grep -ohE '[A-Za-z0-9_-]+\.md' <<<"$texts"
      sed -n 's/^\.Pa \([A-Za-z0-9_.-]*\.[a-z]*\)\( .*\)\{0,1\}$/\1/p' <<<"$texts"
    } | sort -u)
    [ ${#named[@]} -gt 0 ] || { echo "the headers and pages name no document" >&2; exit 1; }
    for doc in "${named[@]}"; do
      [ -e "$docdir/$doc" ] || [ -e "$docdir/examples/$doc" ] ||
        { echo "$doc is named by a header or page but not installed in $docdir" >&2; exit 1; }
    done
    # The installed README's links lead to installed files, NEWS.md among
    # them: in the Debian package the upstream changelog, changelog.gz, as
    # README.Debian says.
    news=NEWS.md
    [ "$(basename "$docdir")" != libvqhash-dev ] || news=changelog.gz
    [ -e "$docdir/README.md" ] && [ -e "$docdir/$news" ] || { echo "README.md or $news not installed in $docdir" >&2; exit 1; }
    while read -r target; do
      [ "$target" != NEWS.md ] || target="$news"
      [ -e "$docdir/$target" ] || { echo "the installed README links to $target, which is not installed" >&2; exit 1; }
    done < <(grep -oE '\]\([^)# ]+' "$docdir/README.md" | cut -c3- | grep -vE '^[a-z]+:')
    echo "docs: ${named[*]}: installed in $docdir; the README's links resolve there" ;;
  *) echo "usage: run.sh MODE PREFIX WORKDIR (modes: see the top of this file)" >&2; exit 2 ;;
esac
