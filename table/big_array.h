// Large arrays for the table: allocated uninitialised and, where the system
// allows, backed by huge pages, so that filling them costs few page faults.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>

struct FreeBytes {
    void operator()(void* p) const { std::free(p); }
};

template <class T>
using BigArray = std::unique_ptr<T[], FreeBytes>;

// Storage for count elements (at least one byte); ends the program with the
// out-of-memory console line when it cannot be had.
void* allocate_big(size_t bytes);

template <class T>
BigArray<T> big_array(size_t count) {
    if (count > SIZE_MAX / sizeof(T)) allocate_big(SIZE_MAX);  // cannot succeed: reports exhaustion
    return BigArray<T>(static_cast<T*>(allocate_big(count * sizeof(T))));
}

// Hands the whole memory pages within [begin, end) back to the system; their
// bytes read as zero afterwards.
void release_pages(char* begin, char* end);
