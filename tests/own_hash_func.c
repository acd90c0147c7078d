/* SPDX-License-Identifier: MIT */
/* A program's own C hash_func, answering OWN_HASH_ANSWER for every key (0:
 * every key in one chain; 32 or more: past the bucket array) and counting
 * its calls, for interpose_hpp_test. */
int hash_func(char *key);
int own_hash_calls;

int hash_func(char *key) {
    (void)key;
    ++own_hash_calls;
    return OWN_HASH_ANSWER;
}
