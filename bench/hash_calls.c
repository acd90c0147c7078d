/* SPDX-License-Identifier: MIT */
/* hash_calls COUNT LENGTH: calls hash_func COUNT times on one key of LENGTH
 * bytes. scripts/hash-instructions runs it under qemu-user with a count of
 * the instructions executed, since timings under an emulator say nothing. */
#include <stdlib.h>
#include <string.h>

#include <vqhash/VQ_functions.h>

int main(int argc, char **argv) {
    if (argc != 3) {
        return 2;
    }
    int count = atoi(argv[1]);
    size_t len = (size_t)atoi(argv[2]);
    char *key = malloc(len + 1);
    if (key == NULL) {
        return 1;
    }
    memset(key, 'q', len);
    key[len] = '\0';
    int sum = 0;
    for (int i = 0; i < count; ++i) {
        sum += hash_func(key);
    }
    free(key);
    return sum == -1;
}
