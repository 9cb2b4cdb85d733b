// Large arrays for the table (see memory.h): zeroed, backed by huge pages
// where the system allows, so that filling them costs few page faults.
#pragma once

#include <cstddef>

#include "console.h"
#include "memory.h"

template <class T>
using BigArray = sys::BigArray<T>;

// Storage for count elements; ends the program with the out-of-memory
// console line when it cannot be had.
template <class T>
BigArray<T> big_array(size_t count) {
    BigArray<T> a = sys::big_array<T>(count);
    if (!a) fail_out_of_memory();
    return a;
}
