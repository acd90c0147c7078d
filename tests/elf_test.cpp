// SPDX-License-Identifier: MIT
// Checks on the built shared objects themselves: what they export, what
// they import, what they need, and that nothing of theirs runs at load time.
#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

struct DynamicInfo {
    std::vector<std::string> needed;
    std::string soname;
    std::set<Elf64_Sxword> tags;
    Elf64_Xword flags = 0;
    Elf64_Xword flags_1 = 0;
    std::set<std::string> defined;    // exported: defined, global or weak
    std::set<std::string> undefined;  // imported
    std::set<std::string> relocated;  // symbols named by dynamic relocations
};

std::vector<char> read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

DynamicInfo inspect(const std::string &path) {
    DynamicInfo info;
    std::vector<char> file = read_file(path);
    EXPECT_GE(file.size(), sizeof(Elf64_Ehdr)) << path;
    if (file.size() < sizeof(Elf64_Ehdr)) {
        return info;
    }
    const char *base = file.data();
    auto *eh = reinterpret_cast<const Elf64_Ehdr *>(base);
    EXPECT_EQ(std::memcmp(eh->e_ident, ELFMAG, SELFMAG), 0);
    EXPECT_EQ(eh->e_ident[EI_CLASS], ELFCLASS64);
#if defined(__x86_64__)
    EXPECT_EQ(eh->e_machine, EM_X86_64);
#elif defined(__aarch64__)
    EXPECT_EQ(eh->e_machine, EM_AARCH64);
#endif
    EXPECT_EQ(eh->e_type, ET_DYN);
    auto *sh = reinterpret_cast<const Elf64_Shdr *>(base + eh->e_shoff);
    const Elf64_Shdr *dynsym = nullptr;
    const Elf64_Shdr *dynamic = nullptr;
    std::vector<const Elf64_Shdr *> relas;
    for (int i = 0; i < eh->e_shnum; ++i) {
        if (sh[i].sh_type == SHT_DYNSYM) dynsym = &sh[i];
        if (sh[i].sh_type == SHT_DYNAMIC) dynamic = &sh[i];
        if (sh[i].sh_type == SHT_RELA) relas.push_back(&sh[i]);
    }
    EXPECT_NE(dynsym, nullptr);
    EXPECT_NE(dynamic, nullptr);
    if (dynsym == nullptr || dynamic == nullptr) {
        return info;
    }
    const char *dynstr = base + sh[dynsym->sh_link].sh_offset;
    auto *syms = reinterpret_cast<const Elf64_Sym *>(base + dynsym->sh_offset);
    size_t nsyms = dynsym->sh_size / sizeof(Elf64_Sym);
    for (size_t i = 1; i < nsyms; ++i) {
        std::string name = dynstr + syms[i].st_name;
        int bind = ELF64_ST_BIND(syms[i].st_info);
        if (syms[i].st_shndx == SHN_UNDEF) {
            info.undefined.insert(name);
        } else if ((bind == STB_GLOBAL || bind == STB_WEAK) && ELF64_ST_VISIBILITY(syms[i].st_other) == STV_DEFAULT) {
            info.defined.insert(name);
        }
    }
    for (auto *r : relas) {
        if (&sh[r->sh_link] != dynsym) continue;
        auto *rel = reinterpret_cast<const Elf64_Rela *>(base + r->sh_offset);
        for (size_t i = 0; i < r->sh_size / sizeof(Elf64_Rela); ++i) {
            size_t s = ELF64_R_SYM(rel[i].r_info);
            if (s != 0) info.relocated.insert(dynstr + syms[s].st_name);
        }
    }
    const char *dynstr_d = base + sh[dynamic->sh_link].sh_offset;
    auto *dyn = reinterpret_cast<const Elf64_Dyn *>(base + dynamic->sh_offset);
    for (size_t i = 0; i < dynamic->sh_size / sizeof(Elf64_Dyn) && dyn[i].d_tag != DT_NULL; ++i) {
        info.tags.insert(dyn[i].d_tag);
        if (dyn[i].d_tag == DT_NEEDED) info.needed.push_back(dynstr_d + dyn[i].d_un.d_val);
        if (dyn[i].d_tag == DT_SONAME) info.soname = dynstr_d + dyn[i].d_un.d_val;
        if (dyn[i].d_tag == DT_FLAGS) info.flags = dyn[i].d_un.d_val;
        if (dyn[i].d_tag == DT_FLAGS_1) info.flags_1 = dyn[i].d_un.d_val;
    }
    return info;
}

const std::set<std::string> kTableExports = {"VQ_new_table", "VQ_set", "VQ_add", "VQ_get", "VQ_del",
                                             "hash_func",    "seek",   "set",    "del"};

void expect_shape_of_a_plain_c_library(const DynamicInfo &info, const std::set<std::string> &own_imports) {
    EXPECT_EQ(info.needed, std::vector<std::string>{"libc.so.6"});
    // Nothing runs at load or unload: no initialisers or finalisers at all.
    for (Elf64_Sxword tag : {DT_INIT, DT_FINI, DT_INIT_ARRAY, DT_FINI_ARRAY, DT_PREINIT_ARRAY}) {
        EXPECT_EQ(info.tags.count(tag), 0u) << "dynamic tag " << tag;
    }
    EXPECT_EQ(info.tags.count(DT_TEXTREL), 0u);
    // Every import that is not the list library's must come from libc.
    void *libc = dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(libc, nullptr);
    for (const auto &name : info.undefined) {
        if (own_imports.count(name) != 0) continue;
        EXPECT_NE(dlsym(libc, name.c_str()), nullptr) << name << " is not a C library function";
        EXPECT_NE(name.rfind("_Z", 0), 0u) << "C++ symbol " << name;
    }
    dlclose(libc);
}

TEST(TableLibrary, ExportsExactlyTheNineFunctions) {
    auto info = inspect(VQ_TABLE_LIB);
    EXPECT_EQ(info.defined, kTableExports);
}

TEST(TableLibrary, LeavesTheListOperationsToTheLoadingProcess) {
    auto info = inspect(VQ_TABLE_LIB);
    EXPECT_EQ(info.undefined.count("JX_iterate"), 1u);
    EXPECT_EQ(info.undefined.count("JX_drop"), 1u);
    for (const auto &n : info.needed) {
        EXPECT_EQ(n.find("jx"), std::string::npos) << n;
    }
}

TEST(TableLibrary, NeedsOnlyTheCRuntimeAndRunsNothingAtLoad) {
    expect_shape_of_a_plain_c_library(inspect(VQ_TABLE_LIB), {"JX_iterate", "JX_drop"});
}

TEST(TableLibrary, HasItsSoname) { EXPECT_EQ(inspect(VQ_TABLE_LIB).soname, "libvqhash.so.1"); }

TEST(TableLibrary, BindsItsOwnCallsWithoutSymbolicLinking) {
    auto info = inspect(VQ_TABLE_LIB);
    EXPECT_EQ(info.tags.count(DT_SYMBOLIC), 0u);
    EXPECT_EQ(info.flags & DF_SYMBOLIC, 0u);
    // No dynamic relocation names one of its own functions: every internal
    // call and every visitor pointer it passes is bound at link time to its
    // own code, so a program's `set` or `del` cannot capture them.
    for (const auto &name : kTableExports) {
        EXPECT_EQ(info.relocated.count(name), 0u) << name << " is reached through a relocation";
    }
}

TEST(ListLibrary, ExportsTheTwoOperationsAndNeedsOnlyTheCRuntime) {
    auto info = inspect(VQ_LIST_LIB);
    EXPECT_EQ(info.defined, (std::set<std::string>{"JX_iterate", "JX_drop"}));
    EXPECT_EQ(info.soname, "libjxlist.so.1");
    expect_shape_of_a_plain_c_library(info, {});
}

}  // namespace
