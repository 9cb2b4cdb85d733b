// Copies of a few bytes without a call to the library: the text of a number,
// a short line. Longer copies go to memcpy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace recio {

// n bytes, for n <= 16: two overlapping words, or single bytes.
inline void copy_up_to_16(char* d, const char* s, std::size_t n) {
    if (n >= 8) {
        uint64_t a, b;
        std::memcpy(&a, s, 8);
        std::memcpy(&b, s + n - 8, 8);
        std::memcpy(d, &a, 8);
        std::memcpy(d + n - 8, &b, 8);
    } else if (n >= 4) {
        uint32_t a, b;
        std::memcpy(&a, s, 4);
        std::memcpy(&b, s + n - 4, 4);
        std::memcpy(d, &a, 4);
        std::memcpy(d + n - 4, &b, 4);
    } else if (n > 0) {
        d[0] = s[0];
        d[n / 2] = s[n / 2];
        d[n - 1] = s[n - 1];
    }
}

// n bytes; the ranges do not overlap.
inline void copy_bytes(char* d, const char* s, std::size_t n) {
    if (n <= 16) {
        copy_up_to_16(d, s, n);
    } else if (n <= 32) {
        copy_up_to_16(d, s, 16);
        copy_up_to_16(d + n - 16, s + n - 16, 16);
    } else {
        std::memcpy(d, s, n);
    }
}

}  // namespace recio
