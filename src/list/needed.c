/* SPDX-License-Identifier: MIT */
/*
 * Linked into programs by jxlist.pc, before -ljxlist: a reference to the
 * two list operations from the program's own objects. A program calls
 * nothing of libjxlist itself (libvqhash does), and a linker under
 * --as-needed drops a shared library that no object of the program refers
 * to, so without this reference libjxlist could be dropped and the program
 * would not start. In a static link it takes the operations from
 * libjxlist.a whatever order the archives come in.
 *
 * It defines no global name, so that any number of programs and libraries
 * in one process may each carry a copy; and its section is marked to be
 * retained, so that --gc-sections does not drop the reference either.
 */
#include "JX_functions.h"

#if defined(__has_attribute)
#if __has_attribute(retain)
#define VQ_RETAINED __attribute__((used, retain))
#endif
#endif
#ifndef VQ_RETAINED
#define VQ_RETAINED __attribute__((used))
#endif

static const struct {
    void (*iterate)(void *, void *, JX_visitor);
    int (*drop)(void *);
} vq_jxlist_needed VQ_RETAINED = {JX_iterate, JX_drop};
