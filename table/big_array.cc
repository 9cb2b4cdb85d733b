#include "big_array.h"

#include <sys/mman.h>

#include "console.h"

void* allocate_big(size_t bytes) {
    constexpr size_t huge_page = size_t{2} << 20;
    if (bytes == SIZE_MAX) fail_out_of_memory();
    if (bytes < huge_page) {
        void* p = std::malloc(bytes ? bytes : 1);
        if (!p) fail_out_of_memory();
        return p;
    }
    if (bytes > SIZE_MAX - huge_page) fail_out_of_memory();
    size_t rounded = (bytes + huge_page - 1) / huge_page * huge_page;
    void* p = std::aligned_alloc(huge_page, rounded);
    if (!p) fail_out_of_memory();
    madvise(p, rounded, MADV_HUGEPAGE);  // only a hint; ignored where unsupported
    return p;
}
