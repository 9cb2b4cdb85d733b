// sin_f and cos_f: the sine and cosine of a double angle (single.h), over the
// whole range of doubles.
//
// Special cases: an infinite angle or not a number gives not a number. For
// |a| < 2^-26 the double nearest sin a is a itself (a - sin a < |a|^3/6,
// under half the gap between a and the next double toward 0, which is at
// least 2^-54 |a|), and for |a| < 2^-27 the double nearest cos a is 1
// (1 - cos a < a^2/2 < 2^-55).
//
// Otherwise, with m = |a| = (4j + q) pi/2 + r, |r| <= pi/4 (just over it for
// the fast reduction: |r| <= 0.7854): sin m is S(r), C(r), -S(r), -C(r) for
// quadrant q = 0, 1, 2, 3, where S(r) = r (1 - r^2/3! + r^4/5! - ...) and
// C(r) = 1 - r^2/2! + r^4/4! - ...; cos m = sin(m + pi/2) is the same with
// q + 1; sin(-m) = -sin m, cos(-m) = cos m. On |r| <= 0.7854,
// S(r) >= 0.9003 |r|, C(r) >= 0.7071, and the sums of the terms' sizes are at
// most 1.2285 S(r) and 1.8733 C(r).
//
// Fast reduction (u = 2^-53), |r' - r| <= 2.01u|r| + 2^-99: m itself when
// m <= pi/4; for m <= 2^20 the whole number k nearest m * 2/pi (below 2^20)
// and r' = ((m - k*P1) - k*P2) - fl(k*P3) with P1 + P2 + P3 = pi/2
// (single_constants.h): k*P1 and k*P2 are exact, m - k*P1 is exact (both are
// multiples of 2^-53 and the difference is below 1), the next two
// differences round by u|r| + 2^-101.2 each, k*P3 by 2^-101.2, and the rest
// of pi/2 costs under 2^20 2^-122; beyond 2^20, the high part of the exact
// reduction of quarter_turns.h.
//
// Fast evaluation: S to r^17 and C to r^16 leave out under 2^-63 and
// 2^-58.3 relative; Horner's rule in z = r'^2 with rounded coefficients
// errs by 17u * 1.2285 (S) and 17u * 1.8733 (C); z's rounding moves S by
// 0.12u and C by 0.44u; r' * S rounds once. So S(r') within 22.1u, C(r')
// within 32.3u; r' - r moves S(r) by 2.24u and C(r) by 1.58u relative, plus
// 2^-99. e states 2^-47 of the result plus 2^-98.
//
// Double-double evaluation: r from quarter_turns.h (or m itself). S to
// r^27 and C to r^28 leave out under 2^-112.4 and 2^-117.6; the nested forms
// S = 1 - z/(2*3) (1 - z/(4*5) (...)) and C = 1 - z/(1*2) (1 - z/(3*4) (...))
// pass each term through at most 39 (S) and 42 (C) operations of at most
// 9u^2: 431.4u^2 and 708.1u^2 relative; z = r*r carries 9u^2 + 2 * 11.64u^2,
// moving S by 3.7u^2 and C by 14.2u^2; r * S adds 9u^2 + 11.64u^2. Under
// 456u^2 < 2^-97.1 (S) and 723u^2 < 2^-96.5 (C), plus 2^-200. e states 2^-95
// of the result plus 2^-199.
#include <bit>
#include <cstdint>
#include <limits>

#include "double_double.h"
#include "quarter_turns.h"
#include "single.h"
#include "single_constants.h"
#include "single_decide.h"

namespace single_tiers {

namespace {

using namespace single_constants;

constexpr double kPiQuarter = 0x1.921fb54442d18p-1;  // just below pi/4
constexpr double kFastLimit = 0x1p20;

struct FastTurns {
    int quadrant;
    double r;
};

FastTurns fast_turns(double m) {
    if (m <= kPiQuarter) return {0, m};
    if (m <= kFastLimit) {
        constexpr double kRoundMagic = 0x1.8p52;
        const double k = (m * kTwoOverPi + kRoundMagic) - kRoundMagic;
        const double r = ((m - k * kPiHalf1) - k * kPiHalf2) - k * kPiHalf3;
        return {static_cast<int>(static_cast<int64_t>(k) & 3), r};
    }
    const QuarterTurns t = quarter_turns(m);
    return {t.quadrant, t.r.hi};
}

QuarterTurns precise_turns(double m) {
    if (m <= kPiQuarter) return {0, {m, 0.0}};
    return quarter_turns(m);
}

double fast_sine_poly(double r) {
    const double z = r * r;
    // (-1)^j / (2j + 1)! for j = 8 down to 1, each rounded to double.
    static constexpr double kCoef[] = {1.0 / 355687428096000.0, -1.0 / 1307674368000.0, 1.0 / 6227020800.0,
                                       -1.0 / 39916800.0,       1.0 / 362880.0,         -1.0 / 5040.0,
                                       1.0 / 120.0,             -1.0 / 6.0};
    double s = 0.0;
    for (double c : kCoef) s = c + z * s;
    return r * (1.0 + z * s);
}

double fast_cosine_poly(double r) {
    const double z = r * r;
    // (-1)^j / (2j)! for j = 8 down to 1, each rounded to double.
    static constexpr double kCoef[] = {1.0 / 20922789888000.0, -1.0 / 87178291200.0, 1.0 / 479001600.0,
                                       -1.0 / 3628800.0,       1.0 / 40320.0,        -1.0 / 720.0,
                                       1.0 / 24.0,             -0.5};
    double c = 0.0;
    for (double k : kCoef) c = k + z * c;
    return 1.0 + z * c;
}

// S(r) (odd = false) or C(r) (odd = true) in double-double.
dd::DD precise_poly(dd::DD r, bool odd) {
    const dd::DD z = dd::mul(r, r);
    const int levels = odd ? 14 : 13;
    dd::DD p = {1.0, 0.0};
    for (int j = levels - 1; j >= 0; --j) {
        const double d = odd ? static_cast<double>((2 * j + 1) * (2 * j + 2))
                             : static_cast<double>((2 * j + 2) * (2 * j + 3));
        p = dd::sub({1.0, 0.0}, dd::div(dd::mul(z, p), d));
    }
    return odd ? p : dd::mul(r, p);
}

// The sine of a with the quadrant moved on by `shift` quarter turns (1 for
// the cosine); sin takes the sign of a, cos does not.
Approx fast_value(double a, int shift) {
    const double m = a < 0 ? -a : a;
    const FastTurns t = fast_turns(m);
    const int q = (t.quadrant + shift) & 3;
    double v = (q & 1) != 0 ? fast_cosine_poly(t.r) : fast_sine_poly(t.r);
    if ((q & 2) != 0) v = -v;
    if (shift == 0 && a < 0) v = -v;
    return {v, (v < 0 ? -v : v) * 0x1p-47 + 0x1p-98};
}

ApproxDD precise_value(double a, int shift) {
    const double m = a < 0 ? -a : a;
    const QuarterTurns t = precise_turns(m);
    const int q = (t.quadrant + shift) & 3;
    dd::DD v = precise_poly(t.r, (q & 1) != 0);
    if ((q & 2) != 0) v = dd::neg(v);
    if (shift == 0 && a < 0) v = dd::neg(v);
    return {v, (v.hi < 0 ? -v.hi : v.hi) * 0x1p-95 + 0x1p-199};
}

// Infinite or not a number.
bool non_finite(double a) { return (std::bit_cast<uint64_t>(a) & 0x7ff0000000000000u) == 0x7ff0000000000000u; }

Path value_path(double a, int shift, float& out) {
    const double m = a < 0 ? -a : a;
    if (non_finite(a)) {
        out = a != a ? static_cast<float>(a) : std::numeric_limits<float>::quiet_NaN();
        return Path::special;
    }
    if (shift == 0 && m < 0x1p-26) {
        out = static_cast<float>(a);
        return Path::special;
    }
    if (shift == 1 && m < 0x1p-27) {
        out = 1.0f;
        return Path::special;
    }
    return decide_in_turn([=] { return fast_value(a, shift); }, [=] { return precise_value(a, shift); }, out);
}

}  // namespace

Approx sin_fast(double a) { return fast_value(a, 0); }
ApproxDD sin_precise(double a) { return precise_value(a, 0); }
Path sin_path(double a, float& out) { return value_path(a, 0, out); }

Approx cos_fast(double a) { return fast_value(a, 1); }
ApproxDD cos_precise(double a) { return precise_value(a, 1); }
Path cos_path(double a, float& out) { return value_path(a, 1, out); }

}  // namespace single_tiers

float sin_f(double angle) {
    float out;
    single_tiers::sin_path(angle, out);
    return out;
}

float cos_f(double angle) {
    float out;
    single_tiers::cos_path(angle, out);
    return out;
}
