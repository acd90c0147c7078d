// SPDX-License-Identifier: MIT
// A C++ consumer through find_package(vqhash) and the header-only layer.
#include <cstdio>
#include <string>

#include <vqhash/vqhash.hpp>

int main() {
    vqhash::unique_table<std::string> t;  // freed when it goes out of scope
    if (!t.valid()) return 1;
    std::string one = "one", two = "two";
    t.set("first", &one);
    t.add("second", &two);
    bool ok = t.get("first") == &one && t.get("second") == &two && t.size() == 2;
    t.remove("first");
    ok = ok && t.get("first") == nullptr && t.size() == 1;
    ok = ok && t.begin()->value == &two && *t.begin()->value == "two";
    std::printf("find_package consumer: %s\n", ok ? "ok" : "FAILED");
    return ok ? 0 : 1;
}
