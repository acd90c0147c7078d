/* SPDX-License-Identifier: MIT */
/* For the check that AVX2 runs where it should and only there: prints the
 * address range of libvqhash's code in this process, as "libvqhash code:
 * 0xSTART 0xEND", then hashes, stores, finds and removes keys long enough
 * for the hash's AVX2 sum where the processor has AVX2. */
#define _GNU_SOURCE /* dl_iterate_phdr */
#include <link.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "VQ_table.h"

static int find_code(struct dl_phdr_info *info, size_t size, void *found) {
    (void)size;
    if (strstr(info->dlpi_name, "libvqhash") == NULL) {
        return 0;
    }
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr) *ph = &info->dlpi_phdr[i];
        if (ph->p_type == PT_LOAD && (ph->p_flags & PF_X) != 0) {
            printf("libvqhash code: 0x%lx 0x%lx\n", (unsigned long)(info->dlpi_addr + ph->p_vaddr),
                   (unsigned long)(info->dlpi_addr + ph->p_vaddr + ph->p_memsz));
            *(int *)found = 1;
        }
    }
    return 0;
}

int main(void) {
    int found = 0;
    dl_iterate_phdr(find_code, &found);
    if (!found) {
        fprintf(stderr, "avx2_probe: libvqhash is not loaded\n");
        return 1;
    }
    VQ_hash_table t = VQ_new_table();
    if (t == NULL) {
        return 1;
    }
    static char keys[4][1024];
    int sum = 0;
    for (int k = 0; k < 4; ++k) {
        memset(keys[k], 'a' + k, sizeof keys[k] - 1);
        sum += hash_func(keys[k]);
        VQ_set(t, keys[k], keys[k]);
    }
    int ok = 1;
    for (int k = 0; k < 4; ++k) {
        ok = ok && VQ_get(t, keys[k]) == keys[k];
        VQ_del(t, keys[k]);
    }
    VQ_free_table(t);
    printf("avx2_probe: %s (%d)\n", ok ? "ok" : "FAILED", sum);
    return ok ? 0 : 1;
}
