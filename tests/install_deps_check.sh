#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# scripts/install-deps --check with a CI tools list of its own: a package
# that is not installed (and cannot be: no such name) must be named, and
# fail the check; a list of what is installed passes it. Installs nothing.
#   install_deps_check.sh SOURCE_DIR
set -euo pipefail
src="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
missing=vq-no-such-package-for-install-deps-check
printf '# a test list\nbash\n%s\n' "$missing" >"$work/missing"
if "$src/scripts/install-deps" --check --dev-list "$work/missing" >"$work/out" 2>&1; then
  echo "install_deps_check: FAIL: a missing CI tool passed the check" >&2
  cat "$work/out" >&2
  exit 1
fi
grep -q "$missing" "$work/out" || { echo "install_deps_check: FAIL: the missing tool is not named:" >&2; cat "$work/out" >&2; exit 1; }
echo "install_deps_check: ok: a missing CI tool is named and fails the check"
# With the Build-Depends met, as they are wherever this suite was built with
# the system's packages, a list of installed packages passes.
printf 'bash\n' >"$work/present"
if ! "$src/scripts/install-deps" --check --dev-list "$work/present" >"$work/out" 2>&1; then
  grep -q "$missing" "$work/out" && { echo "install_deps_check: FAIL: a tool of another list is named" >&2; exit 1; }
  echo "install_deps_check: ok (the Build-Depends are not all met here, so only the first half applies)"
  exit 0
fi
echo "install_deps_check: ok: a list of installed tools passes"
