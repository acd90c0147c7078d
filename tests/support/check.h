/* SPDX-License-Identifier: MIT */
/* CHECK for the plain-C test programs: reports a failed condition with its
 * place and counts it; the program exits non-zero when `failures` is not 0.
 * For programs of one translation unit. */
#ifndef VQ_TEST_CHECK_H
#define VQ_TEST_CHECK_H

#include <stdio.h>

static int failures = 0;
#define CHECK(cond)                                                                  \
    do {                                                                             \
        if (!(cond)) {                                                               \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
            ++failures;                                                              \
        }                                                                            \
    } while (0)

#endif /* VQ_TEST_CHECK_H */
