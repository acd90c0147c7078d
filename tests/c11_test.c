/* The public headers compile as C11 and the table works from C. Exits
 * non-zero, naming the failed check, on any fault. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "JX_functions.h"
#include "VQ_functions.h"
#include "VQ_types.h"

_Static_assert(sizeof(VQ_hash_element) == 4 * sizeof(void *), "element layout");
_Static_assert(sizeof(iterator_data) == 3 * sizeof(void *), "record layout");

static int failures = 0;
#define CHECK(cond)                                                                  \
    do {                                                                             \
        if (!(cond)) {                                                               \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
            ++failures;                                                              \
        }                                                                            \
    } while (0)

int main(void) {
    VQ_hash_table t = VQ_new_table();
    CHECK(t != NULL);
    if (t == NULL) {
        return 1;
    }
    char alpha[] = "alpha", ab[] = "ab", ba[] = "ba", probe[] = "alpha";
    int one = 1, two = 2;

    CHECK(hash_func(alpha) == 6);
    CHECK(VQ_get(t, alpha) == NULL);
    VQ_set(t, alpha, (char *)&one);
    CHECK(VQ_get(t, probe) == &one);
    VQ_add(t, probe, (char *)&two);
    CHECK(VQ_get(t, alpha) == &one);
    VQ_set(t, probe, (char *)&two);
    CHECK(VQ_get(t, alpha) == &two);
    CHECK(t[6]->key == alpha);

    VQ_add(t, ab, ab);
    VQ_add(t, ba, ba);
    CHECK(VQ_get(t, ab) == ab && VQ_get(t, ba) == ba);
    VQ_del(t, ab);
    CHECK(VQ_get(t, ab) == NULL && VQ_get(t, ba) == ba);
    VQ_del(t, ba);
    CHECK(t[3] == NULL);
    VQ_del(t, alpha);
    for (int i = 0; i < VQ_BUCKET_COUNT; ++i) {
        CHECK(t[i] == NULL);
    }

    iterator_data d = {0, probe, NULL};
    VQ_hash_element e = {NULL, NULL, alpha, &one};
    CHECK(seek(&e, &d) == -1 && d.exists == 1 && d.value == &one);

    free(t);
    if (failures == 0) {
        printf("c11 table test: all checks passed\n");
    }
    return failures == 0 ? 0 : 1;
}
