// Digits eight or sixteen at a time: reading a run of digits as an integer,
// writing an integer's eight digits, classing a short text as a decimal
// number, finding the shape of a number. Every trick here has its plain
// form, one byte at a time, in bytes::plain below, and bytes_test.cc holds
// each against it.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "byte_words.h"

namespace bytes {

// --- Reading digits: words in text order (load8_text) ------------------------

// How many of the eight bytes, from the first, are the digits 0-9.
inline int digit_count(uint64_t v) {
    // Per byte, without carries between bytes: a digit becomes 0-9 here, so
    // any bit of its high nibble, or a low nibble above 9, marks a non-digit.
    const uint64_t x = v ^ 0x3030303030303030u;
    const uint64_t not_digit =
        (x & 0xF0F0F0F0F0F0F0F0u) | (((x & 0x0F0F0F0F0F0F0F0Fu) + 0x0606060606060606u) & 0xF0F0F0F0F0F0F0F0u);
    return not_digit == 0 ? 8 : std::countr_zero(not_digit) >> 3;
}

// The integer of eight digit values (0-9), the first in the lowest byte.
inline uint64_t eight_digits(uint64_t x) {
    x = (x * 10 + (x >> 8)) & 0x00FF00FF00FF00FFu;    // pairs of digits
    x = (x * 100 + (x >> 16)) & 0x0000FFFF0000FFFFu;  // fours
    return (x * 10000 + (x >> 32)) & 0xFFFFFFFFu;     // eight
}

// The integer of the first k digits (1 <= k <= 8) of the eight bytes: they
// become the last of eight behind zeros. A byte after them may borrow from
// the bytes above it, which the shift drops.
inline uint64_t digits_value(uint64_t v, int k) { return eight_digits((v - 0x3030303030303030u) << (8 * (8 - k))); }

// The same for 0 <= k < 8, the shift in two steps so that k = 0 gives 0.
inline uint64_t short_digits_value(uint64_t v, int k) {
    return eight_digits(((v - 0x3030303030303030u) << (8 * (7 - k))) << 8);
}

// --- Writing digits ------------------------------------------------------------

// The eight digits of r < 10^8 as characters, the first in the lowest byte,
// by splitting all lanes of one word at once: into two halves of four
// digits, each half into two pairs, each pair into two digits. The quotients
// by 100 and 10 come from multiplications that are exact for the lanes'
// ranges (below 10^4, below 10^2), and no lane's product reaches the next.
inline uint64_t eight_digit_text(uint32_t r) {
    const uint32_t high = r / 10000;
    uint64_t v = high | static_cast<uint64_t>(r - high * 10000) << 32;
    const uint64_t hundreds = ((v * 5243) >> 19) & 0x0000007F0000007Full;
    v = hundreds | (v - hundreds * 100) << 16;
    const uint64_t tens = ((v * 103) >> 10) & 0x000F000F000F000Full;
    v = tens | (v - tens * 10) << 8;
    return v + 0x3030303030303030ull;
}

// --- Decimal texts: digits, at most one point, a minus only first ---------------

// High bits of the first n bytes of a word in text order, for n from 0 to 8:
// looked up, so that texts of varied lengths take one path.
inline constexpr uint64_t leading_highs[9] = {
    0, 0x80, 0x8080, 0x808080, 0x80808080, 0x8080808080, 0x808080808080, 0x80808080808080, highs};
inline uint64_t first_highs(size_t n) { return leading_highs[n < 8 ? n : 8]; }

// High bit of each byte of w that is a digit: below 0x80, at least '0' and
// below '9' + 1 (each sum stays within its byte).
inline uint64_t digit_marks(uint64_t w) {
    constexpr uint64_t lows = ~highs;
    const uint64_t y = w & lows;
    return (y + 0x5050505050505050ull) & ~(y + 0x4646464646464646ull) & ~w & highs;
}

// The text of n bytes (1 to 16) held in w0 and w1 (text order); the bytes
// past it may be anything.
inline bool decimal_words(uint64_t w0, uint64_t w1, size_t n) {
    const uint64_t in0 = first_highs(n), in1 = first_highs(n > 8 ? n - 8 : 0);
    const uint64_t points0 = exact_matches(w0, '.') & in0, points1 = exact_matches(w1, '.') & in1;
    const uint64_t minus = exact_matches(w0, '-') & 0x80;  // first place only
    const uint64_t other = (in0 & ~digit_marks(w0) & ~points0 & ~minus) | (in1 & ~digit_marks(w1) & ~points1);
    const uint64_t points = points0 | points1 >> 1;
    return other == 0 && (points & (points - 1)) == 0;
}

// The text of n bytes (0 to 16) at p, with 16 bytes readable from p: the
// portable form, eight bytes at a time.
inline bool portable_decimal16(const char* p, size_t n) {
    return n != 0 && decimal_words(load8_text(p), load8_text(p + 8), n);
}

#if defined(__SSE2__)
// The same with the 16-byte compares that every x86-64 processor has: each
// byte a digit, a point, or a minus in first place; at most one point.
inline bool sse2_decimal16(const char* p, size_t n) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i from_zero = _mm_sub_epi8(v, _mm_set1_epi8('0'));
    const __m128i digit = _mm_cmpeq_epi8(_mm_min_epu8(from_zero, _mm_set1_epi8(9)), from_zero);
    const unsigned points = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('.'))));
    const unsigned minus = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('-')))) & 1u;
    const unsigned fine = static_cast<unsigned>(_mm_movemask_epi8(digit)) | points | minus;
    const unsigned in = (1u << n) - 1;
    const unsigned text_points = points & in;
    return n != 0 && (fine & in) == in && (text_points & (text_points - 1)) == 0;
}
#endif

// A text of at most 16 bytes with 16 bytes readable from its start.
inline bool decimal16(const char* p, size_t n) {
#if defined(__SSE2__)
    return sse2_decimal16(p, n);
#else
    return portable_decimal16(p, n);
#endif
}

// A text of 1 to 16 bytes, reading none past it.
inline bool decimal_upto16(const char* p, size_t n) {
    return decimal_words(gather_text(p, n < 8 ? n : 8), n > 8 ? gather_text(p + 8, n - 8) : 0, n);
}

// --- The shape of a number in 16 bytes -----------------------------------------

// An optional sign, then digits and points up to the first other byte.
struct NumberShape {
    unsigned points;  // bit i: byte i is a point
    int sign;         // 1 when the text starts with a sign, else 0
    int stop;         // the index of the first byte after the run
};

#if defined(__SSE2__)
// From one 16-byte load; false when no byte of the sixteen stops the run.
inline bool sse2_number_shape16(const char* p, NumberShape* out) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i digit = _mm_cmplt_epi8(_mm_sub_epi8(v, _mm_set1_epi8(static_cast<char>('0' + 128))),
                                         _mm_set1_epi8(static_cast<char>(-128 + 10)));
    const __m128i point = _mm_cmpeq_epi8(v, _mm_set1_epi8('.'));
    const unsigned points = static_cast<unsigned>(_mm_movemask_epi8(point));
    const int sign = p[0] == '-' || p[0] == '+';
    const unsigned run = static_cast<unsigned>(_mm_movemask_epi8(digit)) | points | static_cast<unsigned>(sign);
    const unsigned stop = ~run & 0xFFFFu;
    if (stop == 0) return false;
    *out = {points, sign, std::countr_zero(stop)};
    return true;
}
#endif

// The same, where the processor has the 16-byte form; elsewhere always
// false, and the caller takes each number its plain way.
inline bool number_shape16(const char* p, NumberShape* out) {
#if defined(__SSE2__)
    return sse2_number_shape16(p, out);
#else
    (void)p;
    (void)out;
    return false;
#endif
}

// The same, one byte at a time.
namespace plain {

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

inline int digit_count(const char* p) {
    int k = 0;
    while (k < 8 && is_digit(p[k])) ++k;
    return k;
}

// The first k digits from p.
inline uint64_t digits_value(const char* p, int k) {
    uint64_t v = 0;
    for (int i = 0; i < k; ++i) v = v * 10 + static_cast<uint64_t>(p[i] - '0');
    return v;
}

inline void eight_digit_text(uint32_t r, char* out) {
    for (int i = 7; i >= 0; --i) {
        out[i] = static_cast<char>('0' + r % 10);
        r /= 10;
    }
}

inline bool decimal_text(const char* p, size_t n) {
    if (n == 0) return false;
    size_t points = 0;
    for (size_t i = 0; i < n; ++i) {
        if (p[i] == '.') ++points;
        else if (!(p[i] == '-' && i == 0) && !is_digit(p[i])) return false;
    }
    return points <= 1;
}

// false when all sixteen bytes belong to the run.
inline bool number_shape16(const char* p, NumberShape* out) {
    NumberShape s{0, p[0] == '-' || p[0] == '+', 0};
    int i = 0;
    for (; i < 16; ++i) {
        if (p[i] == '.') s.points |= 1u << i;
        else if (!is_digit(p[i]) && !(i == 0 && s.sign)) break;
    }
    if (i == 16) return false;
    for (int j = i; j < 16; ++j)
        if (p[j] == '.') s.points |= 1u << j;
    s.stop = i;
    *out = s;
    return true;
}

}  // namespace plain

}  // namespace bytes
