#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# scripts/release on trees where it must refuse and where it must accept:
# a scratch repository holds this tree's copies of every file the release
# reads (CMakeLists.txt, debian/changelog, NEWS.md, the manual pages) and
# the script itself, and bumps the version in some of them at a time.
#   release_check.sh SOURCE_DIR
set -euo pipefail
src="$1"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
mkdir -p debian docs scripts
cp "$src/CMakeLists.txt" "$src/NEWS.md" .
cp "$src/debian/changelog" debian/
cp -r "$src/docs/man" docs/
cp "$src/scripts/release" scripts/
export GIT_AUTHOR_NAME=check GIT_AUTHOR_EMAIL=check@invalid GIT_COMMITTER_NAME=check GIT_COMMITTER_EMAIL=check@invalid
git init -q .
commit() { git add -A && git commit -qm "$1"; }
commit "as the tree has it"
version="$(sed -n 's/^project(vqhash VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
fails=0
# expect ok|refused WHAT REV [PATTERN]: how release answers REV, and with
# PATTERN, a word its refusal must say.
expect() {
  local want="$1" what="$2" rev="$3" pattern="${4:-}" out rc=0
  out="$(scripts/release "$rev" 2>&1)" || rc=$?
  if [ "$want" = ok ] && [ "$rc" -ne 0 ]; then
    echo "FAIL: $what: refused: $out"
    fails=$((fails + 1))
  elif [ "$want" = refused ] && { [ "$rc" -eq 0 ] || ! grep -q -- "$pattern" <<<"$out"; }; then
    echo "FAIL: $what: not refused for '$pattern' (exit $rc): $out"
    fails=$((fails + 1))
  else
    echo "ok: $what"
  fi
}
expect ok "the tree's own versions agree" HEAD
(cd build/release && sha256sum -c --quiet "vqhash-$version.tar.gz.sha256")
git tag "v$version"
expect ok "the tag v$version" "v$version"
git tag v9.9.9
expect refused "a tag of another version" v9.9.9 "does not match"

# bump FILE...: the version 9.8.7 in each of the three version files named.
bump() {
  for f in "$@"; do
    case "$f" in
      cmake) sed -i "s/^project(vqhash VERSION [0-9.]*/project(vqhash VERSION 9.8.7/" CMakeLists.txt ;;
      changelog) sed -i "1s/([^)]*)/(9.8.7-1)/" debian/changelog ;;
      news) sed -i "0,/^## [0-9]/s/^## [0-9][0-9.]*/## 9.8.7/" NEWS.md ;;
    esac
  done
}
bump cmake changelog
commit "bump two of three"
expect refused "NEWS.md behind the other two" HEAD "NEWS.md '$version'"
bump news
commit "bump the third"
expect refused "the pages behind the three" HEAD "manual pages"
sed -i 's/^\.Os vqhash .*/.Os vqhash 9.8.7/' docs/man/man*/*
commit "bump the pages"
expect ok "every place at 9.8.7" HEAD
sed -i "1s/([^)]*)/(9.8.8-1)/" debian/changelog
commit "changelog ahead"
expect refused "debian/changelog ahead" HEAD "debian/changelog '9.8.8'"
[ "$fails" -eq 0 ]
