/* SPDX-License-Identifier: MIT */
/* Loading the libraries at run time with dlopen, as a plug-in host would.
 * This program links neither library. libvqhash finds JX_iterate and JX_drop
 * in the process's global scope, so:
 *  - loaded first, before any list library, it fails to load, naming the
 *    missing operation, with RTLD_LAZY too: it binds its imports when it is
 *    loaded;
 *  - once a list library is loaded with RTLD_GLOBAL, it loads and works.
 * Exits non-zero, naming the failed check, on any fault. */
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "VQ_table.h" /* VQ_free_table is header-only: no link needed */
#include "support/check.h"

typedef VQ_hash_table (*new_table_fn)(void);
typedef void (*store_fn)(VQ_hash_table, char *, char *);
typedef void *(*get_fn)(VQ_hash_table, char *);
typedef void (*del_fn)(VQ_hash_table, char *);

/* dlsym answers an object pointer; POSIX guarantees it converts to a
 * function pointer, and this spelling keeps -Wpedantic quiet. */
#define LOOKUP(type, var, handle, name) \
    type var;                           \
    *(void **)(&var) = dlsym(handle, name)

static void check_fails_early(int mode) {
    void *early = dlopen(VQ_TABLE_LIB, mode | RTLD_LOCAL);
    CHECK(early == NULL);
    if (early == NULL) {
        const char *why = dlerror();
        CHECK(why != NULL && strstr(why, "JX_") != NULL);
    } else {
        dlclose(early);
    }
}

int main(void) {
    check_fails_early(RTLD_NOW);
    check_fails_early(RTLD_LAZY);

    void *list = dlopen(VQ_LIST_LIB, RTLD_NOW | RTLD_GLOBAL);
    CHECK(list != NULL);
    void *lib = list != NULL ? dlopen(VQ_TABLE_LIB, RTLD_NOW | RTLD_LOCAL) : NULL;
    CHECK(lib != NULL);
    if (lib == NULL) {
        fprintf(stderr, "dlopen: %s\n", dlerror());
        return 1;
    }
    LOOKUP(new_table_fn, new_table, lib, "VQ_new_table");
    LOOKUP(store_fn, set_value, lib, "VQ_set");
    LOOKUP(get_fn, get_value, lib, "VQ_get");
    LOOKUP(del_fn, del_key, lib, "VQ_del");
    CHECK(new_table && set_value && get_value && del_key);
    if (failures == 0) {
        VQ_hash_table t = new_table();
        char ab[] = "ab", ba[] = "ba"; /* one bucket: the walk and the drop run */
        set_value(t, ab, ab);
        set_value(t, ba, ba);
        CHECK(get_value(t, "ab") == ab && get_value(t, "ba") == ba);
        del_key(t, ab);
        CHECK(get_value(t, "ab") == NULL && get_value(t, "ba") == ba);
        del_key(t, ba);
        CHECK(t[3] == NULL);
        VQ_free_table(t);
    }
    CHECK(dlclose(lib) == 0);
    CHECK(dlclose(list) == 0);
    printf("dlopen_test: %s\n", failures == 0 ? "ok" : "FAILED");
    return failures == 0 ? 0 : 1;
}
