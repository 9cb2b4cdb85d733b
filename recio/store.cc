// Memory for the programs' stores (see Store in recio.h).
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

#include "recio.h"

namespace {
constexpr std::size_t kHugePage = std::size_t{1} << 21;
constexpr std::size_t kMapFrom = 4 * kHugePage;  // smaller stores come from calloc

std::size_t round_up(std::size_t bytes) { return (bytes + kHugePage - 1) & ~(kHugePage - 1); }
}  // namespace

void* store_allocate(std::size_t bytes) {
    if (bytes < kMapFrom) return std::calloc(bytes, 1);
    if (bytes > SIZE_MAX - 2 * kHugePage) return nullptr;
    // Whole huge pages, mapped with room to start at a huge-page boundary;
    // the map is zeroed.
    const std::size_t used = round_up(bytes);
    const std::size_t length = used + kHugePage;
    void* map = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(map);
    const uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
    // The unused head and tail go back at once.
    if (aligned > start) munmap(map, aligned - start);
    const uintptr_t end = start + length;
    const uintptr_t used_end = aligned + used;  // within the map: aligned - start < kHugePage
    if (end > used_end) munmap(reinterpret_cast<void*>(used_end), end - used_end);
    madvise(reinterpret_cast<void*>(aligned), used, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

void store_release(void* p, std::size_t bytes) {
    if (!p) return;
    if (bytes < kMapFrom) {
        std::free(p);
        return;
    }
    munmap(p, round_up(bytes));
}
