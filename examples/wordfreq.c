/* SPDX-License-Identifier: MIT */
/*
 * wordfreq - count the words of some text with a vqhash table.
 *
 *   wordfreq [FILE...]
 *
 * Reads the files named (or, when none is named, the sample text: as built
 * with the command below, sample.txt in the current folder, so run it where
 * sample.txt is or name a file),
 * counts each word, removes common stop-words, and prints the most frequent
 * words and how many keys each of the table's 32 buckets holds.
 *
 * It shows the ownership rules at work: the table borrows its keys, so every
 * file's text stays in memory while the table holds its words, which are cut
 * out of it in place; values are pointers to counters that the program owns.
 * At the end the tables are freed before the texts and counters they point
 * into, so leak checkers find nothing left.
 *
 *   cc wordfreq.c -o wordfreq $(pkg-config --cflags --libs vqhash jxlist)
 */
#include <ctype.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vqhash/VQ_table.h>

/* Letters, and every byte of 0x80 and above, so that a UTF-8 word such as
 * "héllo" is counted whole (tolower changes only ASCII letters here: the
 * program keeps the C locale). */
static int is_word_byte(char c) { return isalpha((unsigned char)c) || (unsigned char)c >= 0x80; }

#ifndef WORDFREQ_SAMPLE
#define WORDFREQ_SAMPLE "sample.txt"
#endif

enum { TOP_WORDS = 12 };

static const char *const stop_words[] = {
    "a",   "an",    "and",  "are",  "as",    "at",   "be",   "but", "by",  "for",  "from", "had", "has", "have",
    "he",  "her",   "his",  "i",    "in",    "is",   "it",   "its", "of",  "on",   "or",   "she", "so",  "that",
    "the", "their", "them", "then", "there", "they", "this", "to",  "was", "were", "with", "you",
};

/* The whole of a file as one NUL-terminated buffer, or null on error. */
static char *read_all(const char *path) {
    FILE *f = fopen(path, "rb");
    if (f == NULL) {
        fprintf(stderr, "wordfreq: %s: %s\n", path, strerror(errno));
        return NULL;
    }
    size_t cap = 1 << 16, len = 0;
    char *buf = malloc(cap);
    while (buf != NULL) {
        len += fread(buf + len, 1, cap - len - 1, f);
        if (len < cap - 1) {
            break;
        }
        char *bigger = realloc(buf, cap * 2);
        if (bigger == NULL) {
            free(buf);
            buf = NULL;
            break;
        }
        buf = bigger;
        cap *= 2;
    }
    int failed = ferror(f);
    fclose(f);
    if (buf == NULL || failed) {
        fprintf(stderr, "wordfreq: %s: cannot read\n", path);
        free(buf);
        return NULL;
    }
    buf[len] = '\0';
    return buf;
}

struct count {
    const char *word;
    long n;
};

static int by_count(const void *a, const void *b) {
    const struct count *x = a, *y = b;
    if (x->n != y->n) {
        return x->n < y->n ? 1 : -1;
    }
    return strcmp(x->word, y->word);
}

/* What the listing gathers with VQ_foreach. */
struct listing {
    struct count *all;
    long k;
    int per_bucket[VQ_BUCKET_COUNT];
};

static int gather(char *key, void *value, void *arg) {
    struct listing *l = arg;
    l->all[l->k].word = key;
    l->all[l->k].n = *(long *)value;
    ++l->k;
    ++l->per_bucket[hash_func(key)];
    return 0;
}

/* Everything the program holds; freed in one place on every way out. */
static VQ_hash_table counts, stops;
static char **texts;
static long **counters;
static int nheld;

static int finish(int status) {
    VQ_free_table(counts); /* the tables first: they point into the texts */
    VQ_free_table(stops);
    for (int i = 0; i < nheld; ++i) {
        free(texts[i]);
        free(counters[i]);
    }
    free(texts);
    free(counters);
    return status;
}

int main(int argc, char **argv) {
    int nfiles = argc > 1 ? argc - 1 : 1;
    counts = VQ_new_table();
    stops = VQ_new_table();
    texts = calloc((size_t)nfiles, sizeof *texts);
    counters = calloc((size_t)nfiles, sizeof *counters);
    if (counts == NULL || stops == NULL || texts == NULL || counters == NULL) {
        fprintf(stderr, "wordfreq: out of memory\n");
        return finish(1);
    }
    /* The stop-word table maps each stop-word to itself. */
    for (size_t i = 0; i < sizeof stop_words / sizeof stop_words[0]; ++i) {
        VQ_set(stops, (char *)stop_words[i], (char *)stop_words[i]);
    }

    long total = 0, distinct = 0;
    for (int f = 0; f < nfiles; ++f) {
        const char *path = argc > 1 ? argv[f + 1] : WORDFREQ_SAMPLE;
        char *text = read_all(path); /* kept while the table borrows its words */
        if (text == NULL) {
            if (argc == 1) {
                fprintf(stderr, "wordfreq: name the files to count, or run it where %s is\n", WORDFREQ_SAMPLE);
            }
            return finish(1);
        }
        /* One counter per word at most; the table holds pointers into this. */
        long *counter = calloc(strlen(text) / 2 + 1, sizeof *counter);
        texts[nheld] = text;
        counters[nheld++] = counter;
        if (counter == NULL) {
            fprintf(stderr, "wordfreq: out of memory\n");
            return finish(1);
        }
        long used = 0;
        for (char *p = text; *p != '\0';) {
            while (*p != '\0' && !is_word_byte(*p)) {
                ++p;
            }
            char *word = p;
            while (is_word_byte(*p) || (*p == '\'' && is_word_byte(p[1]))) {
                *p = (char)tolower((unsigned char)*p);
                ++p;
            }
            if (p == word) {
                break;
            }
            if (*p != '\0') {
                *p++ = '\0'; /* cut the word out in place */
            }
            ++total;
            long *n = VQ_get(counts, word);
            if (n == NULL) {
                n = &counter[used++];
                VQ_add(counts, word, (char *)n);
                if (VQ_get(counts, word) != n) {
                    fprintf(stderr, "wordfreq: out of memory\n");
                    return finish(1);
                }
                ++distinct;
            }
            ++*n;
        }
    }

    long stopped = 0;
    for (size_t i = 0; i < sizeof stop_words / sizeof stop_words[0]; ++i) {
        char *w = VQ_get(stops, (char *)stop_words[i]);
        long *n = VQ_get(counts, w);
        if (n != NULL) {
            stopped += *n;
            --distinct;
            VQ_del(counts, w);
        }
    }

    /* List what is left. */
    struct listing l = {malloc((size_t)(distinct > 0 ? distinct : 1) * sizeof *l.all), 0, {0}};
    if (l.all == NULL) {
        fprintf(stderr, "wordfreq: out of memory\n");
        return finish(1);
    }
    VQ_foreach(counts, gather, &l);
    struct count *all = l.all;
    long k = l.k;
    int *per_bucket = l.per_bucket;
    qsort(all, (size_t)k, sizeof *all, by_count);

    printf("%ld words, %ld distinct after removing %ld stop-word occurrences\n\n", total, k, stopped);
    printf("top words:\n");
    for (long i = 0; i < k && i < TOP_WORDS; ++i) {
        printf("  %-16s %6ld\n", all[i].word, all[i].n);
    }
    printf("\nkeys per bucket:\n");
    for (int b = 0; b < VQ_BUCKET_COUNT; ++b) {
        printf("  %2d:%5d%s", b, per_bucket[b], b % 8 == 7 ? "\n" : "");
    }
    free(all);
    return finish(0);
}
