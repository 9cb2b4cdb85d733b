// The converter: a scanned number (decimal_scan.h) to the nearest double.
//
// A number of at most 15 digits with a power of ten up to 22 is one exact
// multiplication or division, inline; the others go through the platform's
// correctly rounded conversion of the digits and exponent. Every path rounds
// the exact value once, so which one a number takes does not change its
// double.
#pragma once

#include <cfenv>
#include <cfloat>
#include <cstddef>
#include <cstdint>

#include "decimal_scan.h"

namespace recio {

// The one step below, and the short forms of plain_decimal.h, give the
// nearest double because each rounds an exact value once. Two things must
// hold for that, and are checked rather than assumed. Double operations are
// done in double, with no excess precision (a unit that kept wider values,
// as the x87 does, would round twice): a build where they are not stops
// here. And they round to nearest, the mode every program starts in and
// none changes: each read statement asks the processor (rounds_to_nearest)
// and, in any other mode, sets rounding to nearest for the statement's
// length (NearestRounding).
static_assert(FLT_EVAL_METHOD == 0 || FLT_EVAL_METHOD == 1,
              "double operations with excess precision would round the one step twice");

// Read afresh each time (volatile), so that the test below is made when it
// is asked, in the mode then in force.
inline volatile double rounding_probe = DBL_MIN;

// 1 + tiny and 1 - tiny are both 1 only when rounding to nearest: rounding
// upward moves the first, downward and toward zero the second.
inline bool rounds_to_nearest() {
    const double tiny = rounding_probe;
    return 1.0 + tiny == 1.0 - tiny;
}

// Rounding to nearest while it lives: the mode in force is kept when it is
// that already, and otherwise set, and put back at the end.
class NearestRounding {
public:
    NearestRounding() {
        if (!rounds_to_nearest()) [[unlikely]] {
            saved_ = std::fegetround();
            std::fesetround(FE_TONEAREST);
        }
    }
    ~NearestRounding() {
        if (saved_ >= 0) [[unlikely]] std::fesetround(saved_);
    }
    NearestRounding(const NearestRounding&) = delete;
    NearestRounding& operator=(const NearestRounding&) = delete;

private:
    int saved_ = -1;
};

inline constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                          1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                          1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// m × 10^exp for m < 2^53 and |exp| <= 22: both factors are exact doubles, so
// the one rounding of the product (or quotient) gives the nearest double.
inline bool exact_in_one_step(int count, int64_t exp) { return count <= 15 && exp >= -22 && exp <= 22; }
// The same for m given as an integer.
inline bool integer_in_one_step(uint64_t m, int64_t exp) { return m < 1000000000000000u && exp >= -22 && exp <= 22; }
inline double one_step(uint64_t m, int64_t exp) {
    const double v = static_cast<double>(static_cast<int64_t>(m));  // exact: m < 2^53
    return exp >= 0 ? v * kPowersOfTen[exp] : v / kPowersOfTen[-exp];
}

// digits[0..n) × 10^exp through the exact conversion, for any exponent
// (0 < n <= kMaxDigits, no leading or trailing zeros). Numbers of 10^400 and
// more are infinite and numbers below 10^-401 zero without converting: that
// is how they round, and it keeps the exponent text short.
double digits_to_double_exact(const char* digits, int n, int64_t exp);

// The number without its sign, for a number with digits (count > 0): the one
// step where it applies as scanned; else its trailing zeros become exponent,
// which may bring it within the one step, and otherwise the exact conversion.
double decimal_magnitude(const DecimalNumber& d);

// m × 10^exp for m > 0 as the nearest double, by the same rule: the one step
// once m's trailing zeros have become exponent, where it applies, and
// otherwise the exact conversion of m's digits.
double integer_magnitude(uint64_t m, int64_t exp);

// The value of a scanned number. A number without significant digits is
// zero, whatever its sign (so "-0" reads as +0).
inline double decimal_value(const DecimalNumber& d) {
    if (d.count == 0) return 0;
    const double v = exact_in_one_step(d.count, d.exponent) ? one_step(d.leading, d.exponent) : decimal_magnitude(d);
    return d.negative ? -v : v;
}

}  // namespace recio
