// SPDX-License-Identifier: MIT
// The C++ layer in a program that defines its own C hash_func
// (own_hash_func.c): the layer works out buckets itself, so the program's
// function is never called by it, and every store, add, overwrite and
// removal agrees with std::map. A layer that asked the program's hash_func
// would look in the wrong chain (answer 0) or past the bucket array
// (answer 32 or more), and free a key copy twice or leak it; the sanitizer
// and memcheck runs of this program see either.
#include <cstdio>
#include <map>
#include <string>
#include <vqhash/vqhash.hpp>

extern "C" int own_hash_calls;

namespace {

int failures = 0;
void check(bool ok, const char *what, const std::string &key) {
    if (!ok) {
        std::fprintf(stderr, "interpose_hpp_test: %s (key \"%s\")\n", what, key.c_str());
        ++failures;
    }
}

// Every key of the model is in the table with its value, and nothing else.
void agree(const vqhash::unique_table<int> &t, const std::map<std::string, int *> &model) {
    for (const auto &kv : model) {
        check(t.get(kv.first.c_str()) == kv.second, "get disagrees with the model", kv.first);
        check(t.view().get(kv.first.c_str()) == kv.second, "the view disagrees with the model", kv.first);
        // bucket() names the chain the table put the key in.
        const VQ_hash_element *e = t.handle()[t.bucket(kv.first.c_str())];
        while (e != nullptr && kv.first != e->key) {
            e = static_cast<const VQ_hash_element *>(e->JX_next);
        }
        check(e != nullptr, "the key is not in the chain bucket() names", kv.first);
    }
    std::size_t walked = 0;
    for (const auto &e : t) {
        ++walked;
        const auto it = model.find(e.key);
        check(it != model.end() && it->second == e.value, "the walk shows an entry the model lacks", e.key);
    }
    check(walked == model.size() && t.size() == model.size(), "size disagrees with the model", "");
}

}  // namespace

int main() {
    static int values[8];
    vqhash::unique_table<int> t;
    if (!t.valid()) {
        return 1;
    }
    std::map<std::string, int *> model;
    // Keys that share buckets and keys that do not, short and long (past the
    // hash's first pass), each operation passing a temporary std::string.
    const std::string keys[] = {"alpha", "ab", "ba", "beta", "gamma", std::string(300, 'x'), std::string(70, 'y')};
    for (int round = 0; round < 3; ++round) {
        int v = 0;
        for (const auto &k : keys) {
            int *value = &values[(v++ + round) % 8];
            if (round == 1) {
                t.add(std::string(k).c_str(), value);  // present: changes nothing
                model.emplace(k, value);
            } else {
                t.set(std::string(k).c_str(), value);  // new, then an overwrite
                model[k] = value;
            }
        }
        agree(t, model);
    }
    // An overwrite through a view, which borrows nothing for a present key.
    t.view().set("beta", &values[7]);
    model["beta"] = &values[7];
    for (const char *k : {"ab", "alpha", "missing", "ab"}) {
        t.remove(std::string(k).c_str());
        model.erase(k);
        agree(t, model);
    }
    t.add("ab", &values[1]);
    model.emplace("ab", &values[1]);
    agree(t, model);
    // The layer never asked the program's hash_func; the program's own call
    // reaches its own function.
    check(own_hash_calls == 0, "the C++ layer called the program's hash_func", "");
    char key[] = "k";
    check(hash_func(key) == OWN_HASH_ANSWER && own_hash_calls == 1, "the program's hash_func was not its own", key);
    // The owner frees the rest, each key copy once, when it goes.
    if (failures == 0) {
        std::printf("interpose_hpp_test: the C++ layer kept its own buckets beside hash_func answering %d\n",
                    OWN_HASH_ANSWER);
    }
    return failures == 0 ? 0 : 1;
}
