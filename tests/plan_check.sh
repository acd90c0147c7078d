#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# scripts/test's steps, as `scripts/test --plan` prints them for CI, are
# exactly the plan that docs/testing.md gives (its ```plan block): a step
# added, dropped or run with other options shows as a difference here.
#   plan_check.sh SOURCE_DIR
set -euo pipefail
src="$1"
documented="$(sed -n '/^```plan$/,/^```$/p' "$src/docs/testing.md" | sed '1d;$d')"
[ -n "$documented" ] || { echo "plan_check: docs/testing.md has no plan block" >&2; exit 1; }
if ! diff <(printf '%s\n' "$documented") <(env -u VQ_TEST_STAGES -u VQ_FUZZ_RUNS -u VQ_COVERAGE_MIN \
  "$src/scripts/test" --plan) >&2; then
  echo "plan_check: scripts/test --plan (>) is not the plan of docs/testing.md (<)" >&2
  exit 1
fi
echo "plan_check: $(printf '%s\n' "$documented" | wc -l) steps, as docs/testing.md gives them"
