#include "quarter_turns.h"

#include <bit>
#include <cstdint>

#include "single_constants.h"

// a = M 2^E with M the 53-bit significand and E in [-53, 971] (a > pi/4).
// With b_j the binary digits of 2/pi (2/pi = sum of b_j 2^-j), the digits
// j <= E - 2 add M 2^(E - j), a multiple of 4, to a * 2/pi and are skipped:
// the window W holds the 256 digits from j0 = max(1, E - 1). Then
// a * 2/pi = (M W) 2^-pp modulo 4 plus what the digits after the window
// add, under 2^53 2^(E - j0 - 255) = 2^(53 - pp) <= 2^-201, where
// pp = j0 + 255 - E is in [254, 309]. The product M W (under 2^309) is
// taken exactly in five words; its bits from pp up give the quadrant, those
// below the fraction f, which is rounded to the nearest whole number (the
// quadrant moving on by one when f >= 1/2, f becoming f - 1).
//
// The first 106 bits of |f| from its leading one give it within 2^-105 |f|;
// multiplying by the double-double pi/2 (within 2^-107.6 relative) adds
// 9u^2 (u = 2^-53): r within (2 + 9 + 0.64) u^2 = 11.64u^2 < 2^-102.4
// relative, plus 2^-201 pi/2 < 2^-200 from the digits after the window.

namespace single_tiers {

namespace {

using single_constants::kTwoOverPiBits;

constexpr int kWords = 5;  // the product, least significant word first

// The 64 digits of 2/pi from digit j (j >= 1).
uint64_t digits(int j) {
    const int s = j - 1;
    const int q = s / 64;
    const int o = s % 64;
    const uint64_t first = kTwoOverPiBits[q] << o;
    return o == 0 ? first : first | (kTwoOverPiBits[q + 1] >> (64 - o));
}

bool bit(const uint64_t* p, int pos) { return pos < 64 * kWords && ((p[pos / 64] >> (pos % 64)) & 1) != 0; }

// A power of two as a double, for -1000 <= e <= 1000.
double power_of_two(int e) { return std::bit_cast<double>(static_cast<uint64_t>(e + 1023) << 52); }

}  // namespace

void multiply_words(uint64_t a, uint64_t b, uint64_t& hi, uint64_t& lo) {
    const uint64_t a0 = a & 0xffffffffu, a1 = a >> 32;
    const uint64_t b0 = b & 0xffffffffu, b1 = b >> 32;
    const uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    const uint64_t mid = (p00 >> 32) + (p01 & 0xffffffffu) + (p10 & 0xffffffffu);
    lo = (mid << 32) | (p00 & 0xffffffffu);
    hi = p11 + (p01 >> 32) + (p10 >> 32) + (mid >> 32);
}

QuarterTurns quarter_turns(double a) {
    const uint64_t bits = std::bit_cast<uint64_t>(a);
    const uint64_t m = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
    const int e = static_cast<int>(bits >> 52) - 1075;
    const int j0 = e >= 3 ? e - 1 : 1;
    const int pp = j0 + 255 - e;

    // p = m * W; the window's words from the least significant, each product
    // below 2^117 so that a carry never overflows the high word.
    uint64_t p[kWords];
    uint64_t carry = 0;
    for (int i = 0; i < 4; ++i) {
        uint64_t hi, lo;
        multiply_words(m, digits(j0 + 64 * (3 - i)), hi, lo);
        p[i] = lo + carry;
        carry = hi + (p[i] < lo ? 1 : 0);
    }
    p[4] = carry;

    int quadrant = (bit(p, pp) ? 1 : 0) + (bit(p, pp + 1) ? 2 : 0);
    // The fraction's bits at the top of g: g = p << (320 - pp), modulo 2^320.
    uint64_t g[kWords];
    const int shift = 64 * kWords - pp;  // 11 .. 66
    const int ws = shift / 64, bs = shift % 64;
    for (int i = kWords - 1; i >= 0; --i) {
        const int src = i - ws;
        uint64_t v = src >= 0 ? p[src] << bs : 0;
        if (bs != 0 && src >= 1) v |= p[src - 1] >> (64 - bs);
        g[i] = v;
    }
    const bool up = (g[kWords - 1] >> 63) != 0;
    if (up) {  // f - 1: the two's complement of g
        quadrant += 1;
        uint64_t borrow = 0;
        for (int i = 0; i < kWords; ++i) {
            const uint64_t v = g[i];
            g[i] = 0 - v - borrow;
            borrow = (v != 0 || borrow != 0) ? 1 : 0;
        }
    }
    quadrant &= 3;

    int top = kWords - 1;
    while (top >= 0 && g[top] == 0) --top;
    if (top < 0) return {quadrant, {0.0, 0.0}};
    const int lz = std::countl_zero(g[top]);
    auto word = [&](int i) { return i >= 0 ? g[i] : uint64_t{0}; };
    const uint64_t w1 = lz == 0 ? g[top] : (g[top] << lz) | (word(top - 1) >> (64 - lz));
    const uint64_t w2 = lz == 0 ? word(top - 1) : (word(top - 1) << lz) | (word(top - 2) >> (64 - lz));
    // The leading one of g is its bit lead; |f| = g 2^-320.
    const int lead = 64 * top + 63 - lz;
    const double h = static_cast<double>(w1 >> 11) * power_of_two(lead - 372);
    const double l = static_cast<double>(((w1 & 0x7ff) << 42) | (w2 >> 22)) * power_of_two(lead - 425);
    dd::DD r = dd::mul(dd::fast_two_sum(h, l), single_constants::kPiHalf);
    if (up) r = dd::neg(r);
    return {quadrant, r};
}

}  // namespace single_tiers
