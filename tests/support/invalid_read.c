// SPDX-License-Identifier: MIT
// Reads one byte past a heap block, within what malloc rounds it up to, so
// that it runs to the end and exits 0: only a memory checker sees the fault.
#include <stdio.h>
#include <stdlib.h>

int main(void) {
    char *block = malloc(4);
    if (block == NULL) return 0;
    volatile char *past = block + 4;
    int byte = *past;
    free(block);
    printf("%d\n", byte & 0);
    return 0;
}
