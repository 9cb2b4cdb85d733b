// The short way through the decimal scanner: a number in its plain form
// (an optional sign, at most 19 digits with an optional point, an optional
// E/e/D/d exponent of at most 7 digits with an optional sign) read straight
// from memory, eight digits a step, without the per-character source.
//
// It says yes only where the character scanner (decimal_scan.h) would take
// the same bytes as the same number without an error; anything else (no
// digit, a "*" after the digits, a sign straight after the digits, a point
// or an exponent where an integer is required, more digits, a long
// exponent) is "not plain", and the caller hands the same bytes to the
// character scanner, which gives the value or the error. The bytes read lie
// within kPlainWindow bytes of the start, which the caller guarantees are
// there.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "decimal_convert.h"

namespace recio {

// Bytes from the start of a number that the plain scanner may read.
constexpr int kPlainWindow = 64;

// ± digits × 10^exponent, the digits (leading zeros included) as one integer.
struct PlainDecimal {
    uint64_t digits;
    int64_t exponent;
    bool negative;
};

namespace plain {

inline constexpr uint64_t kTens[] = {1u,      10u,      100u,      1000u,      10000u,
                                     100000u, 1000000u, 10000000u, 100000000u};

// Eight bytes in text order: the first byte in the lowest bits.
inline uint64_t load8(const char* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
    return v;
}

// How many of the eight bytes, from the first, are the digits 0-9.
inline int digit_count(uint64_t v) {
    // Per byte, without carries between bytes: a digit becomes 0-9 here, so
    // any bit of its high nibble, or a low nibble above 9, marks a non-digit.
    const uint64_t x = v ^ 0x3030303030303030u;
    const uint64_t not_digit =
        (x & 0xF0F0F0F0F0F0F0F0u) | (((x & 0x0F0F0F0F0F0F0F0Fu) + 0x0606060606060606u) & 0xF0F0F0F0F0F0F0F0u);
    return not_digit == 0 ? 8 : std::countr_zero(not_digit) >> 3;
}

// The integer of the first k digits (1 <= k <= 8) of the eight bytes.
inline uint64_t digits_value(uint64_t v, int k) {
    // The k digits become the last ones of eight, behind zeros; a byte after
    // them may borrow from the bytes above it, which the shift drops.
    uint64_t x = (v - 0x3030303030303030u) << (8 * (8 - k));
    x = (x * 10 + (x >> 8)) & 0x00FF00FF00FF00FFu;     // pairs of digits
    x = (x * 100 + (x >> 16)) & 0x0000FFFF0000FFFFu;   // fours
    return (x * 10000 + (x >> 32)) & 0xFFFFFFFFu;      // eight
}

// A run of digits from p: its integer appended to *m, its length added to
// *total. Stops after the run or once *total is over 19 (then *m is not used).
inline const char* digit_run(const char* p, uint64_t* m, int* total) {
    for (;;) {
        const uint64_t v = load8(p);
        const int k = digit_count(v);
        if (k == 0) return p;
        *m = *m * kTens[k] + digits_value(v, k);
        *total += k;
        p += k;
        if (k < 8 || *total > 19) return p;
    }
}

inline bool is_exponent_letter(char c) { return c == 'E' || c == 'e' || c == 'D' || c == 'd'; }

}  // namespace plain

// The plain number at p; returns the first byte after it, or null when the
// text is not a plain number (see above).
inline const char* scan_plain_decimal(const char* p, bool integer_required, PlainDecimal& out) {
    const char* q = p;
    out.negative = false;
    if (*q == '+' || *q == '-') {
        out.negative = *q == '-';
        ++q;
    }
    uint64_t m = 0;
    int total = 0;
    q = plain::digit_run(q, &m, &total);
    if (*q == '*') return nullptr;  // a repeat count
    int64_t exponent = 0;
    if (*q == '.') {
        if (integer_required) return nullptr;
        const int before = total;
        q = plain::digit_run(q + 1, &m, &total);
        exponent = -(total - before);
    }
    if (total == 0 || total > 19) return nullptr;
    if (*q == '+' || *q == '-') return nullptr;  // an exponent sign straight after the digits
    if (plain::is_exponent_letter(*q)) {
        if (integer_required) return nullptr;
        ++q;
        bool negative = false;
        if (*q == '+' || *q == '-') {
            negative = *q == '-';
            ++q;
        }
        const uint64_t v = plain::load8(q);
        const int k = plain::digit_count(v);
        if (k == 0 || k == 8) return nullptr;
        const int64_t e = static_cast<int64_t>(plain::digits_value(v, k));
        exponent += negative ? -e : e;
        q += k;
    }
    out.digits = m;
    out.exponent = exponent;
    return q;
}

// The value of a plain number, as decimal_value gives it for the same text:
// the nearest double, and zero without a sign when the digits are all zeros.
inline double plain_value(const PlainDecimal& d) {
    if (d.digits == 0) return 0;
    const double v =
        d.digits < 1000000000000000u && d.exponent >= -22 && d.exponent <= 22 ? one_step(d.digits, d.exponent)
                                                                              : integer_magnitude(d.digits, d.exponent);
    return d.negative ? -v : v;
}

}  // namespace recio
