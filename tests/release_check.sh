#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# scripts/release on trees where it must refuse and where it must accept:
# a scratch repository holds this tree's copies of every file the release
# reads (CMakeLists.txt, debian/changelog, NEWS.md) and the script itself,
# and takes it from between releases to a release and on, bumping the
# version in some of them at a time. Then, where this clone has the release
# commits, the tarballs of 1.0.1, 1.0.2, 1.0.3 and 1.0.4 are made again from
# what NEWS.md records: 1.0.2's also with git settings that would change git
# archive's output if they reached it.
#   release_check.sh SOURCE_DIR
set -euo pipefail
src="$1"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
mkdir -p debian scripts
cp "$src/CMakeLists.txt" "$src/NEWS.md" .
cp "$src/debian/changelog" debian/
cp "$src/scripts/release" scripts/
export GIT_AUTHOR_NAME=check GIT_AUTHOR_EMAIL=check@invalid GIT_COMMITTER_NAME=check GIT_COMMITTER_EMAIL=check@invalid
git init -q .
commit() { git add -A && git commit -qm "$1"; }
# The scratch tree starts between releases, whatever this tree is, on its
# way to a version that NEWS.md has no entry for (this tree's may have one:
# a release's).
sed -i 's/^set(VQ_PRERELEASE "[^"]*")$/set(VQ_PRERELEASE "dev")/' CMakeLists.txt
sed -i 's/^project(vqhash VERSION [0-9.]*/project(vqhash VERSION 7.7.7/' CMakeLists.txt
grep -q '^## Unreleased$' NEWS.md || sed -i '0,/^## [0-9]/s//## Unreleased\n\n&/' NEWS.md
commit "between releases"
version="$(sed -n 's/^project(vqhash VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
fails=0
# expect ok|refused WHAT ARGUMENTS... [-- PATTERN]: how release answers,
# and with PATTERN, a word its answer (or refusal) must say.
expect() {
  local want="$1" what="$2" args=() pattern="" out rc=0
  shift 2
  while [ $# -gt 0 ] && [ "$1" != -- ]; do args+=("$1"); shift; done
  [ $# -gt 0 ] && pattern="$2"
  out="$(scripts/release "${args[@]}" 2>&1)" || rc=$?
  if [ "$want" = ok ] && { [ "$rc" -ne 0 ] || ! grep -q -- "$pattern" <<<"$out"; }; then
    echo "FAIL: $what: refused, or without '$pattern': $out"
    fails=$((fails + 1))
  elif [ "$want" = refused ] && { [ "$rc" -eq 0 ] || ! grep -q -- "$pattern" <<<"$out"; }; then
    echo "FAIL: $what: not refused for '$pattern' (exit $rc): $out"
    fails=$((fails + 1))
  else
    echo "ok: $what"
  fi
}
expect refused "a tree between releases" HEAD -- "is no release"
expect refused "its version, asked for before it is released" "$version" -- "no entry for $version"
expect ok "its snapshot, named as one" --snapshot -- "vqhash-$version-dev\.1\.[0-9]\{8\}\.g[0-9a-f]\{12\} "
# Snapshots sort by their history, not by their hash nor by the time zone
# of a commit's date: a child committed 15 minutes after its parent, in
# another zone, with an earlier local date. The date is UTC's.
GIT_COMMITTER_DATE=2027-01-05T00:30+01:00 git commit -q --amend --no-edit
first="$(scripts/release --snapshot 2>&1 | tail -n 1)"
GIT_COMMITTER_DATE=2027-01-04T23:45+00:00 commit "one more"
second="$(scripts/release --snapshot 2>&1 | tail -n 1)"
# deb TARBALL: the Debian version of a snapshot, as scripts/package names
# its packages.
deb() {
  local upstream
  upstream="$(basename "$1" .tar.gz)"
  upstream="${upstream#vqhash-}"
  echo "${upstream/-/\~}-1"
}
# later EARLIER LATER: LATER sorts after EARLIER, in dpkg's order too, and
# both below the release's first package.
later() {
  if [ "$(printf '%s\n%s\n' "$2" "$1" | sort -V | tail -n 1)" = "$2" ] &&
    dpkg --compare-versions "$(deb "$2")" gt "$(deb "$1")" &&
    dpkg --compare-versions "$(deb "$2")" lt "$version-1"; then
    echo "ok: $(basename "$2") sorts after $(basename "$1")"
  else
    echo "FAIL: $2 sorts below $1"
    fails=$((fails + 1))
  fi
}
later "$first" "$second"
[[ "$first" == *".1.20270104.g"* ]] || { echo "FAIL: $first is not dated in UTC"; fails=$((fails + 1)); }
# A shallow clone counts only the commits it holds: refused, saying why.
git clone -q --depth 1 "file://$scratch" "$scratch/shallow"
if out="$(cd "$scratch/shallow" && scripts/release --snapshot 2>&1)" || ! grep -q "shallow" <<<"$out"; then
  echo "FAIL: a shallow clone's snapshot is not refused as such: $out"
  fails=$((fails + 1))
else
  echo "ok: a shallow clone's snapshot is refused"
fi
rm -rf "$scratch/shallow"
# The release: the three edits of docs/releasing.md.
sed -i 's/^set(VQ_PRERELEASE "[^"]*")$/set(VQ_PRERELEASE "")/' CMakeLists.txt
commit "half a release"
expect refused "NEWS.md still Unreleased" HEAD -- "is no release"
sed -i "1s/([^)]*)/($version-1)/" debian/changelog
sed -i "s/^## Unreleased$/## $version (2027-01-01)/" NEWS.md
commit "release $version"
release_commit="$(git rev-parse HEAD)"
expect ok "a release" HEAD -- "vqhash-$version from"
(cd build/release && sha256sum -c --quiet "vqhash-$version.tar.gz.sha256")
sha="$(cut -d' ' -f1 "build/release/vqhash-$version.tar.gz.sha256")"
expect ok "its version, before a later commit records it" "$version" -- "$sha"
expect ok "--snapshot of a release: the release tarball" --snapshot -- "vqhash-$version from.*$sha"
git tag "v$version"
expect ok "the tag v$version" "v$version"
git tag v9.9.9
expect refused "a tag of another version" v9.9.9 -- "but v9.9.9 is $version"
# After it: the release recorded, the tree between releases again.
sed -i "s/^## $version (2027-01-01)$/## Unreleased\n\n&\n\nRelease commit $release_commit; vqhash-$version.tar.gz\nSHA-256 $sha./" NEWS.md
sed -i 's/^set(VQ_PRERELEASE "[^"]*")$/set(VQ_PRERELEASE "dev")/' CMakeLists.txt
echo "after the release" >>CMakeLists.txt
commit "after $version"
expect ok "$version again, from the recorded commit" "$version" -- "$sha (as NEWS.md records)"
sed -i "s/SHA-256 $sha/SHA-256 $(tr 0-9a-f 1-9a-f0 <<<"$sha")/" NEWS.md
expect ok "the record of HEAD, not an edit of the work tree" "$version" -- "$sha (as NEWS.md records)"
commit "another record"
expect refused "a tarball other than the one recorded" "$version" -- "not the"
git reset -q --hard HEAD~1
# Versions that disagree, on a release.
git checkout -q "$release_commit"
sed -i "0,/^## [0-9]/s/^## [0-9][0-9.]*/## 9.8.7/" NEWS.md
commit "NEWS.md ahead"
expect refused "NEWS.md ahead of the other two" HEAD -- "NEWS.md '9.8.7'"
git checkout -q "$release_commit"
sed -i "1s/([^)]*)/(9.8.8-1)/" debian/changelog
commit "changelog ahead"
expect refused "debian/changelog ahead" HEAD -- "debian/changelog '9.8.8'"
# made_again VERSION [what [ENV...]]: VERSION's tarball made again from a
# clone of this tree with this tree's script, byte for byte as recorded.
made_again() {
  local version="$1" what="${2:-}" out
  shift
  [ $# -eq 0 ] || shift
  if out="$(cd "$scratch/clone" && env "$@" scripts/release "$version" 2>&1)" && grep -q "as NEWS.md records" <<<"$out"; then
    echo "ok: $version made again${what:+ $what}: $(head -n 1 <<<"$out")"
  else
    echo "FAIL: $version not made again as recorded${what:+ $what}: $out"
    fails=$((fails + 1))
  fi
}
if git -C "$src" cat-file -e 2bab8f3f63347c04d41b31ba89f577b88ab6a1ad 2>/dev/null; then
  git clone -q --shared "$src" "$scratch/clone"
  # This tree's script and record, whatever HEAD's are: the record
  # committed, since the script reads HEAD's.
  cp "$src/NEWS.md" "$scratch/clone/"
  cp "$src/scripts/release" "$scratch/clone/scripts/"
  git -C "$scratch/clone" commit -qa --allow-empty -m "this tree's record and script"
  made_again 1.0.1
  made_again 1.0.2
  made_again 1.0.2 "with tar.umask 0022 set" GIT_CONFIG_COUNT=1 GIT_CONFIG_KEY_0=tar.umask GIT_CONFIG_VALUE_0=0022
  mkdir -p "$scratch/home"
  printf '* export-ignore\n' >"$scratch/home/attributes"
  printf '[core]\n\tattributesFile = %s\n' "$scratch/home/attributes" >"$scratch/home/.gitconfig"
  made_again 1.0.2 "with a global core.attributesFile" HOME="$scratch/home"
  printf '*.md export-ignore\n' >"$scratch/clone/.git/info/attributes"
  made_again 1.0.2 "with .git/info/attributes"
  made_again 1.0.3
  made_again 1.0.4
else
  echo "this clone lacks 1.0.2's commit (shallow?): 1.0.1 and 1.0.2 not made again"
fi
[ "$fails" -eq 0 ]
