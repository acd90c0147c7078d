/* SPDX-License-Identifier: MIT */
/*
 * JX_functions.h - the two list operations that the vqhash table calls.
 *
 * libvqhash does not name the library that provides them: they are resolved
 * by name at run time in the process that loads libvqhash. libjxlist, built
 * with this project, is one such library; any other that keeps the contract
 * below may be used instead.
 *
 * A node is any record whose first two fields are the untyped pointers
 * JX_next and JX_prev (VQ_hash_element is one). The list library touches
 * nothing else of a node. A chain ends at a node whose JX_next is null; a
 * node alone has both links null.
 *
 * Neither operation may throw: the table's code is built without
 * exceptions and cannot pass one on, and the members of vqhash.hpp that
 * call into the table are noexcept, so an exception from a list operation
 * ends the program (std::terminate).
 *
 * libjxlist: JX_drop releases the node with free(). Every element of a
 * vqhash table is a separate malloc() block, so removing keys through
 * libjxlist leaks nothing.
 */
#ifndef JX_FUNCTIONS_H
#define JX_FUNCTIONS_H

/*
 * Both operations keep default visibility wherever they are defined, so a
 * program or library built with -fvisibility=hidden can still provide them
 * to libvqhash, which finds them by name at run time.
 */
#if defined(__GNUC__) || defined(__clang__)
#define JX_API __attribute__((visibility("default")))
#else
#define JX_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/*
 * A chain visitor: called with the visited node and the walk's data pointer.
 * Answers -1 when the node was the one it looked for (after acting on it),
 * 0 otherwise.
 */
typedef int (*JX_visitor)(void *node, void *data);

/*
 * JX_iterate - call visitor(node, data) on each node of a chain, beginning
 * with list and following JX_next links.
 *
 * Contract the table relies on:
 *  - a null list visits nothing;
 *  - every node from list to the chain's end is visited until a visitor has
 *    answered -1 (whether the walk stops there is the library's choice);
 *  - a visitor may drop the node it was called with; the walk then never
 *    reads that node's links again (it reads JX_next before the visit).
 *
 * data is passed through unchanged. Cost: one visitor call per node visited.
 */
JX_API void JX_iterate(void *list, void *data, JX_visitor visitor);

/*
 * JX_drop - unlink node from its chain, mending its neighbours' links.
 *
 * Answers -1 exactly when node was the only node of its chain, which is
 * then empty; any other answer means nodes remain (libjxlist answers 0).
 * libjxlist then releases node with free(); another library may keep it.
 * @pre node is not null and is a node of a chain (or alone); the table
 * only ever drops the element its visitor was handed.
 * Cost: constant.
 */
JX_API int JX_drop(void *node);

#ifdef __cplusplus
}
#endif

#endif /* JX_FUNCTIONS_H */
