// Eight bytes in one 64-bit word: finding and moving the bytes of short texts
// (cells, fields, numbers) a word at a time, where a library call costs more
// than it saves. Every trick here has its plain form, one byte at a time, in
// bytes::plain below, and bytes_test.cc holds each against it.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace bytes {

constexpr uint64_t ones = 0x0101010101010101ull;
constexpr uint64_t highs = 0x8080808080808080ull;

// Eight bytes in memory order: the word the processor loads.
inline uint64_t load8(const char* p) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

// Eight bytes in text order: the first byte in the lowest bits, on any
// processor.
inline uint64_t load8_text(const char* p) {
    uint64_t v = load8(p);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
    return v;
}

// Stores the eight bytes of v, the lowest first.
inline void store8_text(char* p, uint64_t v) {
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
    std::memcpy(p, &v, sizeof v);
}

// The n bytes (1 to 8) from p in text order, zeros after them, without
// reading past them: two overlapping loads of four, or three single bytes
// (the middle one twice for n = 2, all three the same for n = 1).
inline uint64_t gather_text(const char* p, size_t n) {
    if (n == 8) return load8_text(p);
    const auto byte = [&](size_t i) { return uint64_t{static_cast<unsigned char>(p[i])} << (8 * i); };
    if (n >= 4) {
        uint32_t a, b;
        std::memcpy(&a, p, 4);
        std::memcpy(&b, p + n - 4, 4);
        if constexpr (std::endian::native == std::endian::big) {
            a = __builtin_bswap32(a);
            b = __builtin_bswap32(b);
        }
        return uint64_t{a} | uint64_t{b} << (8 * (n - 4));
    }
    return byte(0) | byte(n >> 1) | byte(n - 1);
}

// Marks (high bit set) the bytes of w equal to the byte b. A borrow may also
// mark bytes above a true match, so only the lowest mark is sure.
inline uint64_t matches(uint64_t w, unsigned char b) {
    const uint64_t x = w ^ (ones * b);
    return (x - ones) & ~x & highs;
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

// Offset of the first marked byte of a word loaded in memory order.
inline int first_mark(uint64_t marks) {
    if constexpr (std::endian::native == std::endian::little) return std::countr_zero(marks) >> 3;
    else return std::countl_zero(marks) >> 3;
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

// The same, one byte at a time.
namespace plain {

inline uint64_t load8_text(const char* p) {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= uint64_t{static_cast<unsigned char>(p[i])} << (8 * i);
    return v;
}

inline uint64_t gather_text(const char* p, size_t n) {
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i) v |= uint64_t{static_cast<unsigned char>(p[i])} << (8 * i);
    return v;
}

// Bit 7 of each byte of w that equals b.
inline uint64_t exact_matches(uint64_t w, unsigned char b) {
    uint64_t m = 0;
    for (int i = 0; i < 8; ++i)
        if (((w >> (8 * i)) & 0xFF) == b) m |= uint64_t{0x80} << (8 * i);
    return m;
}

// The offset of the first of the eight bytes from p equal to b, or 8.
inline int first_match(const char* p, unsigned char b) {
    int i = 0;
    while (i < 8 && static_cast<unsigned char>(p[i]) != b) ++i;
    return i;
}

inline bool contains_either(const char* p, const char* end, char a, char b) {
    for (; p < end; ++p)
        if (*p == a || *p == b) return true;
    return false;
}

}  // namespace plain

}  // namespace bytes
