// SPDX-License-Identifier: MIT
// Link lines for libvqhash and libjxlist, as vqhash(7vqhash) gives them.
use std::process::Command;

fn main() {
    // Where pkg-config finds the libraries (PKG_CONFIG_PATH for a prefix).
    let out = Command::new("pkg-config")
        .args(["--variable=libdir", "vqhash"])
        .output()
        .expect("pkg-config is not installed");
    if !out.status.success() {
        panic!("pkg-config finds no vqhash.pc: install libvqhash-dev, or set PKG_CONFIG_PATH to its folder");
    }
    let libdir = String::from_utf8(out.stdout).expect("a path").trim().to_string();
    println!("cargo:rustc-link-search=native={libdir}");
    println!("cargo:rustc-link-lib=dylib=vqhash");
    // The program calls nothing of libjxlist itself and rustc links with
    // --as-needed, which would drop it: keep it, then give the state back.
    println!("cargo:rustc-link-arg=-Wl,--push-state,--no-as-needed,-ljxlist,--pop-state");
    // Outside the system's folders, the run-time path too.
    println!("cargo:rustc-link-arg=-Wl,-rpath,{libdir}");
    println!("cargo:rerun-if-env-changed=PKG_CONFIG_PATH");
}
