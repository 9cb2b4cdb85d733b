// Finding bytes in short texts eight at a time: cells and fields are mostly a
// few bytes long, where a library search costs more than it saves.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace scan {

constexpr uint64_t ones = 0x0101010101010101ull;
constexpr uint64_t highs = 0x8080808080808080ull;

// Marks (high bit set) the bytes of w equal to the byte b; the lowest mark is
// always a true match.
inline uint64_t matches(uint64_t w, unsigned char b) {
    const uint64_t x = w ^ (ones * b);
    return (x - ones) & ~x & highs;
}

inline uint64_t load8(const char* p) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

// Offset of the first marked byte (a word loaded in memory order).
inline int first_mark(uint64_t marks) {
    if constexpr (std::endian::native == std::endian::little) return std::countr_zero(marks) >> 3;
    else return std::countl_zero(marks) >> 3;
}

// The high bits of the first n (at most 8) bytes of a word loaded in memory
// order.
inline uint64_t first_bytes(size_t n) {
    if (n >= 8) return highs;
    if constexpr (std::endian::native == std::endian::little) return highs & ((uint64_t{1} << (8 * n)) - 1);
    else return highs & ~(~uint64_t{0} >> (8 * n));
}

// The first byte equal to ch in [p, end), or end.
inline const char* find(const char* p, const char* end, char ch) {
    const unsigned char b = static_cast<unsigned char>(ch);
    for (; end - p >= 8; p += 8)
        if (uint64_t m = matches(load8(p), b)) return p + first_mark(m);
    while (p < end && *p != ch) ++p;
    return p;
}

// True when [p, end) holds the byte a or the byte b.
inline bool contains_either(const char* p, const char* end, char a, char b) {
    const unsigned char ua = static_cast<unsigned char>(a), ub = static_cast<unsigned char>(b);
    for (; end - p >= 8; p += 8) {
        const uint64_t w = load8(p);
        if (matches(w, ua) | matches(w, ub)) return true;
    }
    for (; p < end; ++p)
        if (*p == a || *p == b) return true;
    return false;
}

// Marks exactly the bytes of w equal to the byte b (no false marks).
inline uint64_t exact_matches(uint64_t w, unsigned char b) {
    constexpr uint64_t lows = ~highs;
    const uint64_t x = w ^ (ones * b);
    // High bit of each byte set unless that byte of x is zero; no carry
    // crosses a byte.
    const uint64_t nonzero = ((x & lows) + lows) | x;
    return ~nonzero & highs;
}

// How many bytes of [p, end) equal ch.
inline uint64_t count(const char* p, const char* end, char ch) {
    const unsigned char b = static_cast<unsigned char>(ch);
    uint64_t n = 0;
    for (; end - p >= 8; p += 8) {
        // One bit per matching byte, at the byte's bottom; the multiply sums
        // the bytes into the top one (the processor may lack a count instruction).
        n += ((exact_matches(load8(p), b) >> 7) * ones) >> 56;
    }
    for (; p < end; ++p) n += *p == ch;
    return n;
}

// Moves n bytes from src to dst, which may overlap. Short moves use word
// copies that read every source byte before writing any.
inline void move_short(char* dst, const char* src, size_t n) {
    if (n >= 8 && n <= 16) {
        const uint64_t a = load8(src), b = load8(src + n - 8);
        std::memcpy(dst, &a, 8);
        std::memcpy(dst + n - 8, &b, 8);
    } else if (n >= 4 && n < 8) {
        uint32_t a, b;
        std::memcpy(&a, src, 4);
        std::memcpy(&b, src + n - 4, 4);
        std::memcpy(dst, &a, 4);
        std::memcpy(dst + n - 4, &b, 4);
    } else if (n < 4) {
        char a[3];
        for (size_t i = 0; i < n; ++i) a[i] = src[i];
        for (size_t i = 0; i < n; ++i) dst[i] = a[i];
    } else {
        std::memmove(dst, src, n);
    }
}

}  // namespace scan
