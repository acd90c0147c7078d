/* SPDX-License-Identifier: MIT */
/* A library built without control-flow protection marks, which
 * cf_marks_check.sh must refuse. */
int vq_cf_unmarked(int x);
int vq_cf_unmarked(int x) { return x + 1; }
