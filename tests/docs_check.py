#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The README and docs/ as a reader meets them.

    docs_check.py SOURCE_DIR BUILD_DIR CC

1. Every relative link and image of README.md and docs/*.md names a file
   that exists.
2. The README's build-tree compile line, run as it stands with its
   build/demo folder replaced by BUILD_DIR, builds the README's example,
   which then runs; and so it does under -Wl,--as-needed with each of GNU
   ld, gold and lld that is installed, keeping libjxlist.
3. The rules of the table stand in full in VQ_functions.h alone: a phrase
   of each full statement appears there and in no other document, header
   or example, which state the rule in a sentence of their own or point
   there.
4. The Rust link lines that vqhash(7vqhash) gives are those of the
   build.rs that the consumer check builds (tests/consumer/rust).
5. Every manual page reads where it stands in the source tree, alias pages
   (.so) included: man -l from docs/man, which holds man3/ and man7/ as an
   install does, shows each without a warning.
6. Every .Xr of a page names a page of the tree in the section it has
   there; a section of ours (…vqhash) names no page that is not there.
7. What the README and docs/ give for the tree is what the scripts do:
   every scripts/NAME named is a file there, and every path under build/
   that the README gives lies where a row of WRITTEN says it is written.
8. docs/other-maps.md: its first C block compiles under -Werror against
   the build's headers, and its second fails, saying each message that the
   page quotes for this compiler (gcc's or clang's).
"""
import shutil
import pathlib
import re
import shlex
import subprocess
import sys
import tempfile

src, build, cc = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2]).resolve(), sys.argv[3]
faults = []

for doc in [src / "README.md", *sorted((src / "docs").glob("*.md"))]:
    text = doc.read_text()
    for target in re.findall(r"!?\[[^\]]*\]\(([^)\s]+)\)", text):
        if re.match(r"[a-z]+:", target) or target.startswith("#"):
            continue
        path = (doc.parent / target.split("#")[0]).resolve()
        if not path.exists():
            faults.append(f"{doc.relative_to(src)}: the link {target} points at nothing")

readme = (src / "README.md").read_text()
example = re.search(r"## Example[^`]*```c\n(.*?)```", readme, re.S)
line = re.search(r"^cc example\.c .*build/demo.*$", readme, re.M)
if not example or not line:
    faults.append("README.md: no example, or no build-tree compile line (cc example.c ... build/demo ...)")
else:
    with tempfile.TemporaryDirectory() as work:
        (pathlib.Path(work) / "example.c").write_text(example.group(1))
        command = line.group(0).replace('"$PWD/build/demo"', str(build)).replace("build/demo", str(build))
        args = shlex.split(command)
        args[0] = cc
        # As it stands, then with --as-needed under each linker here.
        for linker in [None, "bfd", "gold", "lld"]:
            extra = [] if linker is None else [f"-fuse-ld={linker}", "-Wl,--as-needed"]
            probe = subprocess.run([cc, "-x", "c", "-", *extra, "-o", "probe"], cwd=work, input="int main(void){return 0;}",
                                   capture_output=True, text=True)
            if probe.returncode != 0:
                continue  # that linker is not installed
            how = "as it stands" if linker is None else f"with ld.{linker} and --as-needed"
            done = subprocess.run([args[0], *extra, *args[1:], "-o", "example"], cwd=work, capture_output=True, text=True)
            if done.returncode != 0:
                faults.append(f"README.md: '{line.group(0)}' fails {how}:\n{done.stderr}")
            elif subprocess.run(["./example"], cwd=work, capture_output=True).returncode != 0:
                faults.append(f"README.md: the example built from the build tree {how} does not run")

# A phrase of each rule's full statement in VQ_functions.h, which nothing
# else repeats.
RULES = {
    "ownership": "The pointer you store is the",
    "the first key pointer kept on overwrite": "while the buffer passed to the overwrite",
    "threads": "Separate tables share nothing",
    "errno": "that succeeds leaves errno as it was",
    "the visitors' short names": "never captures them",
}
home = src / "src" / "headers" / "VQ_functions.h"
texts = [src / "README.md", *sorted((src / "docs").rglob("*")), *sorted((src / "src").rglob("*")),
         *sorted((src / "examples").rglob("*"))]
for rule, phrase in RULES.items():
    where = [p for p in texts if p.is_file() and phrase in " ".join(p.read_text(errors="replace").replace(" * ", " ").split())]
    if where != [home]:
        names = ", ".join(str(p.relative_to(src)) for p in where) or "nowhere"
        faults.append(f"the rule of {rule} ('{phrase}') stands in full in {names}, not in VQ_functions.h alone")

page = (src / "docs" / "man" / "man7" / "vqhash.7vqhash").read_text()
build_rs = (src / "tests" / "consumer" / "rust" / "build.rs").read_text()
rust_lines = re.findall(r'^(println!\("cargo:[^\n]*)$', page, re.M)
if not rust_lines:
    faults.append("vqhash.7vqhash: no Rust link lines (println!(\"cargo:...\"))")
for rust_line in rust_lines:
    if rust_line not in build_rs:
        faults.append(f"vqhash.7vqhash gives '{rust_line}', which tests/consumer/rust/build.rs does not build with")

mandir = src / "docs" / "man"
pages = sorted(mandir.glob("man[37]/*"))
if not pages or sorted(mandir.glob("*.*")):
    faults.append("docs/man: the pages stand elsewhere than in its man3/ and man7/")
if shutil.which("man"):
    for page in pages:
        rel = str(page.relative_to(mandir))
        shown = subprocess.run(["man", "-l", rel], cwd=mandir, capture_output=True, text=True,
                               env={"PATH": "/usr/bin:/bin", "MANWIDTH": "80", "MAN_KEEP_FORMATTING": ""})
        if shown.returncode != 0 or shown.stderr.strip() or not shown.stdout.strip():
            faults.append(f"docs/man/{rel} does not read with man -l where it stands: {shown.stderr.strip()}")
else:
    print("docs_check: man not installed: the pages were not read")

ours = {p.name.rsplit(".", 1)[0]: p.name.rsplit(".", 1)[1] for p in pages}
for page in pages:
    for name, section in re.findall(r"^\.Xr (\S+) (\S+)", page.read_text(), re.M):
        if ours.get(name, section if not section.endswith("vqhash") else None) != section:
            faults.append(f"docs/man/{page.relative_to(mandir)}: .Xr {name} {section} names no page of the tree")

# The paths under build/ that the README may give, and the script that
# writes each (None: `cmake --install build`, the README's own command).
WRITTEN = [("build/package/", "package"), ("build/release/", "release"), ("build/demo", "demo"),
           ("build/install_manifest.txt", None)]
for folder, script in WRITTEN:
    if script and folder.rstrip("/") not in (src / "scripts" / script).read_text():
        faults.append(f"scripts/{script} does not write to {folder}")
for named in re.findall(r"(?<![\w$/.-])(?:\./)?build/[^\s`\"')]+", readme):
    if not any(named.removeprefix("./").startswith(folder) for folder, _ in WRITTEN):
        faults.append(f"README.md: {named} is no path that a script or the README's commands write")
for doc in [src / "README.md", *sorted((src / "docs").glob("*.md"))]:
    text = doc.read_text()
    for name in sorted(set(re.findall(r"\bscripts/([a-z][a-z_-]*)", text))):
        script = src / "scripts" / name
        if not script.is_file():
            faults.append(f"{doc.relative_to(src)}: scripts/{name} is no file of the tree")
maps = (src / "docs" / "other-maps.md").read_text()
blocks = re.findall(r"```c\n(.*?)```", maps, re.S)
version = subprocess.run([cc, "--version"], capture_output=True, text=True).stdout
said = maps.split("clang with")[1].split("`vqhash.hpp`")[0] if "clang" in version else \
    maps.split("gcc stops with")[1].split("clang with")[0]
quote = lambda t: " ".join(t.replace("\u2018", "'").replace("\u2019", "'").split())
words = [quote(w) for w in re.findall(r"`([^`]*)`", said)]
if len(blocks) != 2 or not words:
    faults.append("docs/other-maps.md: not two C blocks and the compiler's words")
else:
    with tempfile.TemporaryDirectory() as work:
        for block, should in zip(blocks, ("compiles", "fails")):
            (pathlib.Path(work) / "maps.c").write_text(block)
            done = subprocess.run([cc, "-std=c11", "-Wall", "-Werror", "-c", "maps.c", f"-I{build / 'include'}"],
                                  cwd=work, capture_output=True, text=True, env={"PATH": "/usr/bin:/bin", "LC_ALL": "C.UTF-8"})
            missing = [w for w in words if should == "fails" and w not in quote(done.stderr)]
            if (done.returncode == 0) != (should == "compiles") or missing:
                faults.append(f"docs/other-maps.md: a block that {should} does not, or says otherwise than "
                              f"{missing}:\n{done.stderr}")
for f in faults:
    print(f"docs_check: {f}", file=sys.stderr)
print(f"docs_check: {'ok' if not faults else f'{len(faults)} faults'}")
sys.exit(1 if faults else 0)
