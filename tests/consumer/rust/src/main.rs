// SPDX-License-Identifier: MIT
// Stores, reads and removes keys through the C functions, then frees the
// bucket array: every key was removed, and libjxlist freed its element.
use std::ffi::CString;
use std::os::raw::{c_char, c_int, c_void};

#[repr(C)]
struct Element {
    jx_next: *mut c_void,
    jx_prev: *mut c_void,
    key: *mut c_char,
    value: *mut c_void,
}

extern "C" {
    fn VQ_new_table() -> *mut *mut Element;
    fn VQ_set(table: *mut *mut Element, key: *mut c_char, value: *mut c_char);
    fn VQ_get(table: *mut *mut Element, key: *mut c_char) -> *mut c_void;
    fn VQ_del(table: *mut *mut Element, key: *mut c_char);
    fn hash_func(key: *mut c_char) -> c_int;
    fn free(p: *mut c_void);
}

fn main() {
    // Keys and values must outlive their entries: C memory, or memory that
    // the program keeps, as here.
    let key = CString::new("alpha").unwrap().into_raw();
    let mut value: i32 = 42;
    unsafe {
        let t = VQ_new_table();
        assert!(!t.is_null());
        VQ_set(t, key, &mut value as *mut i32 as *mut c_char);
        let got = VQ_get(t, key) as *mut i32;
        assert_eq!(got, &mut value as *mut i32);
        assert_eq!(hash_func(key), 6);
        VQ_del(t, key);
        assert!(VQ_get(t, key).is_null());
        free(t as *mut c_void);
        drop(CString::from_raw(key));
    }
    println!("rust consumer: ok");
}
