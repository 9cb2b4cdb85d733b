/*
 * Grows the bit list behind WarningList::add; after a failed allocation it adds nothing more.
 */
#include "warnings.h"

#include <algorithm>
#include <cstring>

bool WarningList::grow() {
    if (out_of_memory) return false;
    // The first growth gives 16 words, which is 1024 bits; after that, 1024 bits become 32 words,
    // or 2048 bits.
    const uint64_t words = std::max<uint64_t>(capacity / 32, 16);  // doubles the room
    sys::BigArray<uint64_t> bigger = sys::big_array<uint64_t>(words);
    if (!bigger) {
        out_of_memory = true;
        return false;
    }
    if (capacity) std::memcpy(bigger.get(), bits.get(), capacity / 8);
    bits = std::move(bigger);
    capacity = words * 64;
    return true;
}
