#include "list_real.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

#include "byte_digits.h"
#include "number_text.h"

namespace recio {

namespace {

using u128 = unsigned __int128;

constexpr uint64_t kTen[] = {1ull,
                             10ull,
                             100ull,
                             1000ull,
                             10000ull,
                             100000ull,
                             1000000ull,
                             10000000ull,
                             100000000ull,
                             1000000000ull,
                             10000000000ull,
                             100000000000ull,
                             1000000000000ull,
                             10000000000000ull,
                             100000000000000ull,
                             1000000000000000ull,
                             10000000000000000ull,
                             100000000000000000ull,
                             1000000000000000000ull,
                             10000000000000000000ull};
constexpr int kMaxPower = 19;

// An exact quotient's integer part and where its fraction lies: above one
// half, exactly one half, not zero.
struct Truncated {
    uint64_t whole;
    bool above_half, half, inexact;
};

// n / 2^s, for 0 < s < 128 and a quotient below 2^64.
Truncated shifted(u128 n, int s) {
    if (s < 64) {
        // The common case in 64-bit words: the fraction lies in the low word.
        const uint64_t lo = static_cast<uint64_t>(n);
        const uint64_t hi = static_cast<uint64_t>(n >> 64);
        const uint64_t rem = lo & ((uint64_t{1} << s) - 1);
        const uint64_t half = uint64_t{1} << (s - 1);
        return {(lo >> s) | (hi << (64 - s)), rem > half, rem == half, rem != 0};
    }
    const u128 rem = n & ((u128{1} << s) - 1);
    const u128 half = u128{1} << (s - 1);
    return {static_cast<uint64_t>(n >> s), rem > half, rem == half, rem != 0};
}

// n / d for d > 0.
Truncated divided(uint64_t n, uint64_t d) {
    const uint64_t rem = n % d;
    return {n / d, rem > d - rem, rem == d - rem, rem != 0};
}

// nine_digits, inline where list_real_text uses it.
[[gnu::always_inline]] inline bool digits_of(double a, NineDigits* out) {
    uint64_t bits;
    std::memcpy(&bits, &a, sizeof bits);
    const int biased = static_cast<int>(bits >> 52) & 0x7FF;
    if (biased == 0 || biased == 0x7FF) return false;  // subnormal, or not finite
    const uint64_t m = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
    const int e = biased - 1075;  // a = m × 2^e
    // The decimal exponent of a is x or x + 1 (floor of its binary exponent
    // times log10(2), from below).
    const int x = ((biased - 1023) * 1233) >> 12;
    const int k = 8 - x;  // a × 10^k lies in [10^8, 10^10)
    Truncated t;
    if (k >= 0) {
        if (k > kMaxPower || e >= 0 || e <= -128) return false;
        t = shifted(static_cast<u128>(m) * kTen[k], -e);
    } else if (-k > kMaxPower) {
        return false;
    } else if (e < 0) {
        // a × 10^k = m / (10^-k × 2^-e); the divisor is below 2^64 here
        // since the quotient is at least 10^8 and m below 2^53.
        const int s = -e;
        if (kTen[-k] > (~uint64_t{0} >> s)) return false;
        t = divided(m, kTen[-k] << s);
    } else {
        if (e > 10) return false;
        t = divided(m << e, kTen[-k]);
    }
    // Nine digits, or ten when a reaches 10^(x+1): then the tenth digit and
    // the fraction beyond it decide the rounding. Without branches, since
    // which way a rounding goes is as good as random.
    const uint64_t whole = t.whole;
    if (whole >= 10000000000u || whole < 100000000u) return false;  // the exponent guess was off: not expected
    const bool ten = whole >= 1000000000u;
    uint64_t q = ten ? whole / 10 : whole;
    const uint64_t tenth = whole - (whole / 10) * 10;
    const uint64_t odd = q & 1;
    const uint64_t up_ten = (tenth > 5) | ((tenth == 5) & (static_cast<uint64_t>(t.inexact) | odd));
    const uint64_t up_nine = static_cast<uint64_t>(t.above_half) | (static_cast<uint64_t>(t.half) & odd);
    q += ten ? up_ten : up_nine;
    int exponent = x + static_cast<int>(ten);
    if (q == 1000000000u) {
        q = 100000000u;
        ++exponent;
    }
    out->digits = static_cast<uint32_t>(q);
    out->exponent = exponent;
    return true;
}

// nine_digit_text, inline where list_real_text uses it.
[[gnu::always_inline]] inline char* text_of(NineDigits d, char* p) {
    const uint32_t first_digit = d.digits / 100000000u;
    const char first = static_cast<char>('0' + first_digit);
    const uint64_t rest_text = bytes::eight_digit_text(d.digits - first_digit * 100000000u);  // the other eight
    // The index of the last significant digit among the nine (0: the first).
    const uint64_t rest = rest_text - 0x3030303030303030ull;
    const int last = rest == 0 ? 0 : 8 - (std::countl_zero(rest) >> 3);
    const int x = d.exponent;
    if (x >= 0 && x < 9) {
        // x + 1 digits, the point, then the fraction digits (those of the
        // eight from index x on).
        p[0] = first;
        bytes::store8_text(p + 1, rest_text);
        p[x + 1] = '.';
        if (x < 8) bytes::store8_text(p + x + 2, rest_text >> (8 * x));
        return p + x + 2 + (last > x ? last - x : 0);
    }
    if (x < 0 && x >= -4) {
        // "0.", the zeros after the point, then the digits.
        const int lead = 1 - x;  // "0." and -x - 1 zeros
        bytes::store8_text(p, 0x303030302E30ull);  // "0.000"
        p[lead] = first;
        bytes::store8_text(p + lead + 1, rest_text);
        return p + lead + 1 + last;
    }
    p[0] = first;
    p[1] = '.';
    bytes::store8_text(p + 2, rest_text);
    p += 2 + last;
    *p++ = 'E';
    *p++ = x < 0 ? '-' : '+';
    const int ax = x < 0 ? -x : x;
    if (ax >= 100) *p++ = static_cast<char>('0' + ax / 100);
    *p++ = static_cast<char>('0' + ax / 10 % 10);
    *p++ = static_cast<char>('0' + ax % 10);
    return p;
}

}  // namespace

bool nine_digits(double a, NineDigits* out) { return digits_of(a, out); }

char* nine_digit_text(NineDigits d, char* p) { return text_of(d, p); }

std::size_t list_real_text(double value, char* out) {
    out[0] = ' ';
    if (value == 0) {
        std::memcpy(out + 1, " 0.", 3);
        return 4;
    }
    out[1] = value < 0 ? '-' : ' ';
    NineDigits d;
    if (digits_of(std::fabs(value), &d)) [[likely]]
        return static_cast<std::size_t>(text_of(d, out + 2) - out);
    return list_real_text_exact(value, out);
}

std::size_t list_real_text_exact(double value, char* out) {
    out[0] = ' ';
    if (value == 0) {
        std::memcpy(out + 1, " 0.", 3);
        return 4;
    }
    out[1] = value < 0 ? '-' : ' ';
    char* p = out + 2;
    char* end = std::to_chars(p, p + 22, std::fabs(value), std::chars_format::general, 9).ptr;
    if (*p >= 'a' && *p <= 'z') {  // inf, nan: left as printed (upper case)
        for (char* q = p; q < end; ++q) *q = static_cast<char>(*q - 'a' + 'A');
        return static_cast<std::size_t>(end - out);
    }
    char* e = nullptr;
    bool point = false;
    for (char* q = p; q < end; ++q) {
        if (*q == '.') point = true;
        if (*q == 'e') {
            *q = 'E';
            e = q;
        }
    }
    if (!point) {
        if (e) {
            std::memmove(e + 1, e, static_cast<std::size_t>(end - e));
            *e = '.';
        } else {
            *end = '.';
        }
        ++end;
    }
    return static_cast<std::size_t>(end - out);
}

}  // namespace recio
