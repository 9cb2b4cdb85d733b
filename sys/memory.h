// Memory for large arrays: zeroed, and for large sizes taken from the system
// in whole huge pages, which are zeroed lazily and cost far fewer page faults
// when filled than ordinary pages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace sys {

// Blocks of at least this many bytes are mapped in whole huge pages; smaller
// ones come from the C library's heap.
inline constexpr std::size_t huge_block_bytes = std::size_t{8} << 20;

// `bytes` bytes of the C library's heap (std::free gives them back), or the
// block at p grown or shrunk to `bytes`; null when the memory cannot be had
// (p then stays as it was). Through the fault seam of the test builds
// (io.h), which can make any allocation fail.
void* allocate(std::size_t bytes);
void* reallocate(void* p, std::size_t bytes);

// At least `bytes` zeroed bytes (one byte when bytes is 0); null when the
// memory cannot be had. The caller decides what running out of memory means.
void* allocate_zeroed(std::size_t bytes);
// Gives back what allocate_zeroed(bytes) returned (null is ignored).
void release(void* p, std::size_t bytes);

// Hands the whole memory pages within [begin, end) back to the system; their
// bytes read as zero afterwards.
void release_pages(void* begin, void* end);

struct Release {
    std::size_t bytes = 0;
    void operator()(void* p) const { release(p, bytes); }
};

// An owned array from allocate_zeroed.
template <class T>
using BigArray = std::unique_ptr<T[], Release>;

// count zeroed elements; empty (null) when the memory cannot be had or the
// size cannot even be expressed.
template <class T>
BigArray<T> big_array(std::size_t count) {
    if (count > SIZE_MAX / sizeof(T)) return BigArray<T>();
    const std::size_t bytes = count * sizeof(T);
    return BigArray<T>(static_cast<T*>(allocate_zeroed(bytes)), Release{bytes});
}

}  // namespace sys
