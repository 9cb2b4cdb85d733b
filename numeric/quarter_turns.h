// Reduction of an angle by whole quarter turns (multiples of pi/2) for the
// sine and cosine of single.h, exact over the whole range of doubles.
#pragma once

#include <cstdint>

#include "double_double.h"

namespace single_tiers {

// a = (4j + quadrant) pi/2 + r for a whole j, |r| <= pi/4 (1 + 2^-100), with
// |r - (r.hi + r.lo)| <= 2^-102.4 |r| + 2^-200.
struct QuarterTurns {
    int quadrant;  // 0 .. 3
    dd::DD r;
};

// For a finite a > pi/4: the digits of 2/pi that a * 2/pi needs modulo 4
// (a window of 256 from the table), multiplied by a's 53-bit significand in
// whole numbers.
QuarterTurns quarter_turns(double a);

// Split a 64-bit by 64-bit product into its high and low words (portable).
void multiply_words(uint64_t a, uint64_t b, uint64_t& hi, uint64_t& lo);

}  // namespace single_tiers
