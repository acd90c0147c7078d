// SPDX-License-Identifier: MIT
// Checks on the built shared objects themselves: what they export, what
// they import, what they need, and that nothing of theirs runs at load time.
#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

struct DynamicInfo {
    std::vector<std::string> needed;
    std::string soname;
    std::set<int64_t> tags;
    uint64_t flags = 0;
    uint64_t flags_1 = 0;
    std::set<std::string> defined;    // exported: defined, global or weak
    std::set<std::string> undefined;  // imported
    // The version each export is defined under ("" for none), with "@@"
    // before it where it is the default version, "@" where it is not.
    std::map<std::string, std::string> version_of;
    std::set<std::string> versioned_imports;                       // imports that ask for a version
    std::set<std::string> version_nodes;                           // the version definitions, less the base one
    std::map<std::string, std::set<std::string>> versions_needed;  // by needed file
    std::set<std::string> relocated;                               // symbols named by dynamic relocations
};

std::vector<char> read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The machine this test was built for, as an ELF file names it.
constexpr int kMachine =
#if defined(__x86_64__)
    EM_X86_64;
#elif defined(__i386__)
    EM_386;
#elif defined(__aarch64__)
    EM_AARCH64;
#elif defined(__arm__)
    EM_ARM;
#elif defined(__mips__)
    EM_MIPS;
#elif defined(__powerpc64__)
    EM_PPC64;
#elif defined(__powerpc__)
    EM_PPC;
#elif defined(__riscv)
    EM_RISCV;
#elif defined(__s390x__) || defined(__s390__)
    EM_S390;
#else
    -1;  // an architecture this test does not know: the check is skipped
#endif

// The types of one ELF class (32- or 64-bit).
struct Elf32 {
    using Ehdr = Elf32_Ehdr;
    using Shdr = Elf32_Shdr;
    using Sym = Elf32_Sym;
    using Rel = Elf32_Rel;
    using Rela = Elf32_Rela;
    using Dyn = Elf32_Dyn;
    using Verdef = Elf32_Verdef;
    using Verdaux = Elf32_Verdaux;
    using Verneed = Elf32_Verneed;
    using Vernaux = Elf32_Vernaux;
    static uint32_t sym_of(uint32_t info) { return ELF32_R_SYM(info); }
};
struct Elf64 {
    using Ehdr = Elf64_Ehdr;
    using Shdr = Elf64_Shdr;
    using Sym = Elf64_Sym;
    using Rel = Elf64_Rel;
    using Rela = Elf64_Rela;
    using Dyn = Elf64_Dyn;
    using Verdef = Elf64_Verdef;
    using Verdaux = Elf64_Verdaux;
    using Verneed = Elf64_Verneed;
    using Vernaux = Elf64_Vernaux;
    static uint64_t sym_of(uint64_t info) { return ELF64_R_SYM(info); }
};

// Reads a field of the file in the file's byte order, whatever the
// machine's.
struct Reader {
    bool swap;
    template <class T>
    T operator()(T v) const {
        if (!swap || sizeof(T) == 1) return v;
        T out{};
        auto *from = reinterpret_cast<const unsigned char *>(&v);
        auto *to = reinterpret_cast<unsigned char *>(&out);
        for (size_t i = 0; i < sizeof(T); ++i) to[i] = from[sizeof(T) - 1 - i];
        return out;
    }
};

template <class E>
void inspect_class(const std::vector<char> &file, Reader rd, DynamicInfo &info) {
    const char *base = file.data();
    auto *eh = reinterpret_cast<const typename E::Ehdr *>(base);
    if (kMachine >= 0) {
        EXPECT_EQ(rd(eh->e_machine), kMachine);
    }
    EXPECT_TRUE(rd(eh->e_type) == ET_DYN || rd(eh->e_type) == ET_EXEC);
    auto *sh = reinterpret_cast<const typename E::Shdr *>(base + rd(eh->e_shoff));
    const typename E::Shdr *dynsym = nullptr;
    const typename E::Shdr *dynamic = nullptr;
    const typename E::Shdr *versym = nullptr;
    const typename E::Shdr *verdef = nullptr;
    const typename E::Shdr *verneed = nullptr;
    std::vector<const typename E::Shdr *> rels;
    for (int i = 0; i < rd(eh->e_shnum); ++i) {
        auto type = rd(sh[i].sh_type);
        if (type == SHT_DYNSYM) dynsym = &sh[i];
        if (type == SHT_DYNAMIC) dynamic = &sh[i];
        if (type == SHT_GNU_versym) versym = &sh[i];
        if (type == SHT_GNU_verdef) verdef = &sh[i];
        if (type == SHT_GNU_verneed) verneed = &sh[i];
        if (type == SHT_RELA || type == SHT_REL) rels.push_back(&sh[i]);
    }
    EXPECT_NE(dynsym, nullptr);
    EXPECT_NE(dynamic, nullptr);
    if (dynsym == nullptr || dynamic == nullptr) {
        return;
    }
    const char *dynstr = base + rd(sh[rd(dynsym->sh_link)].sh_offset);
    auto *syms = reinterpret_cast<const typename E::Sym *>(base + rd(dynsym->sh_offset));
    size_t nsyms = rd(dynsym->sh_size) / sizeof(typename E::Sym);
    // Version definitions by index: the chain of Verdef records, each with
    // its name in its first Verdaux. Index 1 is the file's base definition.
    std::map<unsigned, std::string> version_names;
    if (verdef != nullptr) {
        const char *vstr = base + rd(sh[rd(verdef->sh_link)].sh_offset);
        size_t at = rd(verdef->sh_offset);
        for (;;) {
            auto *vd = reinterpret_cast<const typename E::Verdef *>(base + at);
            auto *aux = reinterpret_cast<const typename E::Verdaux *>(base + at + rd(vd->vd_aux));
            version_names[rd(vd->vd_ndx)] = vstr + rd(aux->vda_name);
            if ((rd(vd->vd_flags) & VER_FLG_BASE) == 0) info.version_nodes.insert(vstr + rd(aux->vda_name));
            if (rd(vd->vd_next) == 0) break;
            at += rd(vd->vd_next);
        }
    }
    // The versions asked of each needed file: Verneed records, each with a
    // chain of Vernaux records.
    if (verneed != nullptr) {
        const char *vstr = base + rd(sh[rd(verneed->sh_link)].sh_offset);
        size_t at = rd(verneed->sh_offset);
        for (;;) {
            auto *vn = reinterpret_cast<const typename E::Verneed *>(base + at);
            auto &names = info.versions_needed[vstr + rd(vn->vn_file)];
            size_t aux_at = at + rd(vn->vn_aux);
            for (unsigned k = 0; k < rd(vn->vn_cnt); ++k) {
                auto *aux = reinterpret_cast<const typename E::Vernaux *>(base + aux_at);
                names.insert(vstr + rd(aux->vna_name));
                aux_at += rd(aux->vna_next);
            }
            if (rd(vn->vn_next) == 0) break;
            at += rd(vn->vn_next);
        }
    }
    auto *versions = versym == nullptr ? nullptr : reinterpret_cast<const uint16_t *>(base + rd(versym->sh_offset));
    for (size_t i = 1; i < nsyms; ++i) {
        std::string name = dynstr + rd(syms[i].st_name);
        int bind = syms[i].st_info >> 4;
        int visibility = syms[i].st_other & 3;
        const unsigned v = versions == nullptr ? 1u : rd(versions[i]);
        const unsigned index = v & 0x7fffu;  // the top bit hides a non-default version
        if (rd(syms[i].st_shndx) == SHN_UNDEF) {
            info.undefined.insert(name);
            if (index > 1) info.versioned_imports.insert(name);
        } else if (rd(syms[i].st_shndx) == SHN_ABS && version_names.count(index) != 0 && version_names[index] == name) {
            // The linker's marker of a version node, named after it: not a
            // function of ours (version_nodes has it).
        } else if ((bind == STB_GLOBAL || bind == STB_WEAK) && visibility == STV_DEFAULT) {
            info.defined.insert(name);
            info.version_of[name] = index > 1 && version_names.count(index) != 0
                                        ? ((v & 0x8000u) != 0 ? "@" : "@@") + version_names[index]
                                        : "";
        }
    }
    // Relocations with and without addends (32-bit machines mostly use the
    // latter): the symbol index is the same field of each.
    for (auto *r : rels) {
        if (&sh[rd(r->sh_link)] != dynsym) continue;
        const bool rela = rd(r->sh_type) == SHT_RELA;
        const size_t size = rela ? sizeof(typename E::Rela) : sizeof(typename E::Rel);
        for (size_t off = 0; off + size <= rd(r->sh_size); off += size) {
            auto *rel = reinterpret_cast<const typename E::Rel *>(base + rd(r->sh_offset) + off);
            auto s = static_cast<size_t>(E::sym_of(rd(rel->r_info)));
            if (s != 0 && s < nsyms) info.relocated.insert(dynstr + rd(syms[s].st_name));
        }
    }
    const char *dynstr_d = base + rd(sh[rd(dynamic->sh_link)].sh_offset);
    auto *dyn = reinterpret_cast<const typename E::Dyn *>(base + rd(dynamic->sh_offset));
    for (size_t i = 0; i < rd(dynamic->sh_size) / sizeof(typename E::Dyn) && rd(dyn[i].d_tag) != DT_NULL; ++i) {
        auto tag = static_cast<int64_t>(rd(dyn[i].d_tag));
        auto val = static_cast<uint64_t>(rd(dyn[i].d_un.d_val));
        info.tags.insert(tag);
        if (tag == DT_NEEDED) info.needed.push_back(dynstr_d + val);
        if (tag == DT_SONAME) info.soname = dynstr_d + val;
        if (tag == DT_FLAGS) info.flags = val;
        if (tag == DT_FLAGS_1) info.flags_1 = val;
    }
}

// What a shared object exports, imports and needs, read from its own file:
// 32- or 64-bit, of either byte order.
DynamicInfo inspect(const std::string &path) {
    DynamicInfo info;
    std::vector<char> file = read_file(path);
    EXPECT_GE(file.size(), sizeof(Elf32_Ehdr)) << path;
    if (file.size() < sizeof(Elf32_Ehdr)) {
        return info;
    }
    const auto *ident = reinterpret_cast<const unsigned char *>(file.data());
    EXPECT_EQ(std::memcmp(ident, ELFMAG, SELFMAG), 0);
    const bool little = ident[EI_DATA] == ELFDATA2LSB;
    const Reader rd{little != (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__)};
    // The class matches the machine the test was built for.
    EXPECT_EQ(ident[EI_CLASS], sizeof(void *) == 8 ? ELFCLASS64 : ELFCLASS32) << path;
    if (ident[EI_CLASS] == ELFCLASS64) {
        inspect_class<Elf64>(file, rd, info);
    } else {
        inspect_class<Elf32>(file, rd, info);
    }
    return info;
}

const std::set<std::string> kTableExports = {"VQ_new_table", "VQ_set", "VQ_add", "VQ_get", "VQ_del",
                                             "hash_func",    "seek",   "set",    "del"};

void expect_shape_of_a_plain_c_library(const DynamicInfo &info, const std::set<std::string> &own_imports) {
    EXPECT_EQ(info.needed, std::vector<std::string>{"libc.so.6"});
    // Nothing runs at load or unload: no initialisers or finalisers at all.
    for (int64_t tag : {DT_INIT, DT_FINI, DT_INIT_ARRAY, DT_FINI_ARRAY, DT_PREINIT_ARRAY}) {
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

// Each export is defined under the library's one version node, as the
// default version, so that programs linked against it record what they need
// and a later release can keep these definitions beside new ones.
void expect_versioned(const DynamicInfo &info, const std::string &node) {
    EXPECT_EQ(info.version_nodes, std::set<std::string>{node});
    for (const auto &name : info.defined) {
        EXPECT_EQ(info.version_of.at(name), "@@" + node) << name;
    }
}

TEST(TableLibrary, DefinesEveryExportUnderItsVersionNode) { expect_versioned(inspect(VQ_TABLE_LIB), "VQHASH_1.0"); }

TEST(TableLibrary, LeavesTheListOperationsToTheLoadingProcess) {
    auto info = inspect(VQ_TABLE_LIB);
    EXPECT_EQ(info.undefined.count("JX_iterate"), 1u);
    EXPECT_EQ(info.undefined.count("JX_drop"), 1u);
    // Asked for by name alone, with no version: any provider serves them,
    // versioned (libjxlist) or not (a program's own).
    EXPECT_EQ(info.versioned_imports.count("JX_iterate"), 0u);
    EXPECT_EQ(info.versioned_imports.count("JX_drop"), 0u);
    for (const auto &n : info.needed) {
        EXPECT_EQ(n.find("jx"), std::string::npos) << n;
    }
}

TEST(TableLibrary, NeedsOnlyTheCRuntimeAndRunsNothingAtLoad) {
    expect_shape_of_a_plain_c_library(inspect(VQ_TABLE_LIB), {"JX_iterate", "JX_drop"});
}

// What the library calls out to, as main.cpp's opening comment lists it:
// the heap (calloc for the bucket array, malloc for elements, in every build
// type) and the list operations; besides them only strcmp (which s390x's
// compiler inlines), strlen (the x86-64 hash of long keys), the stack
// protector's failure call and, on x86-64 with glibc, the processor query
// behind the AVX2 check.
TEST(TableLibrary, ImportsWhatItsSourceSays) {
    auto info = inspect(VQ_TABLE_LIB);
    for (const char *name : {"calloc", "malloc", "JX_iterate", "JX_drop"}) {
        EXPECT_EQ(info.undefined.count(name), 1u) << name;
    }
    const std::set<std::string> kMayImport = {"calloc",
                                              "malloc",
                                              "strcmp",
                                              "strlen",
                                              "JX_iterate",
                                              "JX_drop",
                                              "__stack_chk_fail",
                                              "__stack_chk_guard",
                                              "__x86_get_cpuid_feature_leaf"};
    for (const auto &name : info.undefined) {
        EXPECT_EQ(kMayImport.count(name), 1u) << name << " is imported, and main.cpp does not say so";
    }
}

TEST(TableLibrary, BindsEveryImportWhenLoaded) {
    auto info = inspect(VQ_TABLE_LIB);
    EXPECT_TRUE((info.flags & DF_BIND_NOW) != 0 || (info.flags_1 & DF_1_NOW) != 0);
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

// A program linked against this release records the version it needs, so
// that a loader meeting an older libvqhash.so.1 says which is missing.
TEST(LinkedProgram, RecordsTheTableVersionItNeeds) {
    auto info = inspect(VQ_LINKED_PROGRAM);
    EXPECT_EQ(info.versions_needed["libvqhash.so.1"], std::set<std::string>{"VQHASH_1.0"});
}

TEST(ListLibrary, ExportsTheTwoOperationsAndNeedsOnlyTheCRuntime) {
    auto info = inspect(VQ_LIST_LIB);
    EXPECT_EQ(info.defined, (std::set<std::string>{"JX_iterate", "JX_drop"}));
    EXPECT_EQ(info.soname, "libjxlist.so.1");
    expect_shape_of_a_plain_c_library(info, {});
    expect_versioned(info, "JXLIST_1.0");
}

}  // namespace
