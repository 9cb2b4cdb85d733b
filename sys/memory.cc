/*
 * Every allocation first passes the fault seam. Small blocks come from malloc or calloc, while
 * zeroed blocks of huge_block_bytes or more are anonymous maps trimmed to start on a 2 MiB
 * boundary. release must get the same byte count that was allocated, since that count alone
 * decides between free and munmap.
 */
#include "memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

#include "io.h"

namespace sys {

namespace {

constexpr std::size_t kHugePage = std::size_t{1} << 21;
constexpr std::size_t kMapFrom = huge_block_bytes;  // smaller blocks come from calloc

// kHugePage is a power of two, so masking rounds up: 3 MiB + 1 byte becomes 4 MiB.
std::size_t round_up(std::size_t bytes) { return (bytes + kHugePage - 1) & ~(kHugePage - 1); }

}  // namespace

void* allocate(std::size_t bytes) {
    if (injected_fault(Call::alloc) != 0) return nullptr;
    // A zero size becomes 1, so null always means failure.
    return std::malloc(bytes ? bytes : 1);
}

void* reallocate(void* p, std::size_t bytes) {
    if (injected_fault(Call::alloc) != 0) return nullptr;
    return std::realloc(p, bytes ? bytes : 1);
}

void* allocate_zeroed(std::size_t bytes) {
    if (injected_fault(Call::alloc) != 0) return nullptr;
    if (bytes < kMapFrom) return std::calloc(bytes ? bytes : 1, 1);
    // Keeps round_up plus the extra huge page from overflowing.
    if (bytes > SIZE_MAX - 2 * kHugePage) return nullptr;
    // Whole huge pages, mapped with room to start at a huge-page boundary;
    // the map is zeroed.
    const std::size_t used = round_up(bytes);
    // The extra huge page leaves room to slide the start up to a boundary.
    const std::size_t length = used + kHugePage;
    void* map = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(map);
    const uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
    // The unused head and tail go back at once.
    if (aligned > start) ::munmap(map, aligned - start);
    const uintptr_t end = start + length;
    const uintptr_t used_end = aligned + used;  // within the map: aligned - start < kHugePage
    if (end > used_end) ::munmap(reinterpret_cast<void*>(used_end), end - used_end);
    ::madvise(reinterpret_cast<void*>(aligned), used, MADV_HUGEPAGE);  // only a hint
    return reinterpret_cast<void*>(aligned);
}

void release(void* p, std::size_t bytes) {
    if (!p) return;
    if (bytes < kMapFrom) {
        std::free(p);
        return;
    }
    ::munmap(p, round_up(bytes));
}

void release_pages(void* begin, void* end) {
    const uintptr_t page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    // begin rounds up and end rounds down, so partial edge pages keep their bytes. With 4096-byte
    // pages, 100..9000 releases 4096..8192.
    const uintptr_t first = (reinterpret_cast<uintptr_t>(begin) + page - 1) / page * page;
    const uintptr_t last = reinterpret_cast<uintptr_t>(end) / page * page;
    if (first < last) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

}  // namespace sys
