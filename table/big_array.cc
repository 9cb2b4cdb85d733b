/*
 * Gets large storage: malloc below 2 MiB, else 2 MiB-aligned whole 2 MiB units with a huge-page
 * hint; release_pages drops whole pages inside a range.
 */
#include "big_array.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#include "console.h"

void* allocate_big(size_t bytes) {
    constexpr size_t huge_page = size_t{2} << 20;
    if (bytes == SIZE_MAX) fail_out_of_memory();
    if (bytes < huge_page) {
        // Asks for one byte when zero, so success is never null.
        void* p = std::malloc(bytes ? bytes : 1);
        if (!p) fail_out_of_memory();
        return p;
    }
    if (bytes > SIZE_MAX - huge_page) fail_out_of_memory();
    // aligned_alloc wants a multiple of the alignment: 5 MiB becomes 6 MiB.
    size_t rounded = (bytes + huge_page - 1) / huge_page * huge_page;
    void* p = std::aligned_alloc(huge_page, rounded);
    if (!p) fail_out_of_memory();
    madvise(p, rounded, MADV_HUGEPAGE);  // only a hint; ignored where unsupported
    return p;
}

void release_pages(char* begin, char* end) {
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    // Rounded inward, so partial end pages keep their bytes.
    const uintptr_t first = (reinterpret_cast<uintptr_t>(begin) + page - 1) / page * page;
    const uintptr_t last = reinterpret_cast<uintptr_t>(end) / page * page;
    if (first < last) madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}
