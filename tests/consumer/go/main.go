// SPDX-License-Identifier: MIT

// A Go program that takes the installed library through the #cgo lines of
// vqhash(7vqhash), which run.sh puts in at @CGO_LINES@. cgo forbids C code
// to keep a Go pointer after a call, and the table keeps its keys and
// values, so both are C memory here.
package main

// @CGO_LINES@
// #include <stdlib.h>
// #include <vqhash/VQ_table.h>
import "C"

import (
	"fmt"
	"os"
	"unsafe"
)

func main() {
	t := C.VQ_new_table()
	if t == nil {
		os.Exit(1)
	}
	defer C.VQ_free_table(t)
	keys := []string{"alpha", "ab", "ba"} // ab and ba share bucket 3
	held := make([]*C.char, len(keys))
	for i, k := range keys {
		held[i] = C.CString(k) // freed below, once the table no longer holds it
		value := (*C.int)(C.malloc(C.size_t(unsafe.Sizeof(C.int(0)))))
		*value = C.int(i)
		C.VQ_set(t, held[i], (*C.char)(unsafe.Pointer(value)))
	}
	probe := C.CString("ba")
	defer C.free(unsafe.Pointer(probe))
	got := (*C.int)(C.VQ_get(t, probe))
	ok := got != nil && *got == 2 && C.hash_func(probe) == 3 && C.VQ_count(t) == 3
	for _, k := range held {
		v := C.VQ_get(t, k)
		C.VQ_del(t, k)
		C.free(v)
		C.free(unsafe.Pointer(k))
	}
	ok = ok && C.VQ_count(t) == 0
	if !ok {
		fmt.Println("go consumer: FAILED")
		os.Exit(1)
	}
	fmt.Println("go consumer: ok")
}
