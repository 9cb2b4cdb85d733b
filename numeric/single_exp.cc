// exp_f: the exponential of a float (single.h).
//
// Special cases: not a number gives not a number; above 89 the result is
// infinite (e^89 > 2^128) and below -104 it is 0 (e^-104 < 2^-150, which
// rounds to 0); infinities follow. Otherwise x = k ln2 + r with k whole,
// |k| <= 151, |r| <= 0.3467, and e^x = 2^k e^r, the scaling exact (the
// results lie far inside the range of doubles).
//
// Reduction (u = 2^-53): k = x/ln2 rounded to a whole number, so
// |r| <= ln2/2 + 2^-40. r1 = x - k*L1 is exact: L1 (kLn2Part1) is a multiple
// of 2^-32 with 29 significant bits, so k*L1 is exact and a multiple of
// 2^-32; so is x unless |x| < 2^-8, when k = 0; and |r1| < 1.
//
// Fast evaluation, relative error below 2^-47:
// - r = r1 - fl(k*L2): the product rounds by at most 2^-80, the difference
//   by u|r| <= 2^-54.5, and dropping k*(ln2 - L1 - L2) costs under 2^-81.
//   e^r moves by under 2^-54.4 relative.
// - The Taylor polynomial of degree 13 leaves out under 2^-57.7 (terms from
//   |r|^14/14!), relative 2^-57.2 (e^r >= 0.707).
// - Horner's rule with rounded coefficients errs by at most
//   27u * sum |c_i r^i| <= 27u * e^0.3467, relative 54.1u < 2^-47.2.
// Total below 2^-47.1; e states 2^-47 of the result.
//
// Double-double evaluation, relative error below 2^-95.6:
// - r = (r1 - k*L2) - fl(k*L3), with k*L2 exact and two sums of relative
//   error 3.01u^2 each (together under 2^-104.9 for |r| <= 0.3467); the
//   product rounds by under 2^-135 and dropping the rest of ln 2 costs under
//   2^-136. e^r moves by as much relative.
// - The Taylor polynomial of degree 23 leaves out under 2^-115 relative.
// - In the nested form 1 + r(1 + r/2 (1 + r/3 (...))) each term passes at
//   most 69 operations (a product, a division by a whole number and a sum
//   per level), each of relative error at most 9u^2: 621u^2 * e^0.3467
//   relative to e^r >= 0.707, 1243u^2 < 2^-95.7.
// e states 2^-94 of the result.
#include <bit>
#include <cstdint>
#include <limits>

#include "double_double.h"
#include "single.h"
#include "single_constants.h"
#include "single_decide.h"

namespace single_tiers {

namespace {

using namespace single_constants;

constexpr double kRoundMagic = 0x1.8p52;  // adding and subtracting it rounds to a whole number

struct Reduced {
    double k;   // whole, |k| <= 151
    double r1;  // x - k*L1, exact
};

Reduced reduce(float x) {
    const double xd = static_cast<double>(x);
    const double k = (xd * kInvLn2 + kRoundMagic) - kRoundMagic;
    return {k, xd - k * kLn2Part1};
}

// 2^k for a whole k with |k| <= 1000.
double power_of_two(double k) {
    const int64_t e = static_cast<int64_t>(k) + 1023;
    return std::bit_cast<double>(static_cast<uint64_t>(e) << 52);
}

constexpr int kFastDegree = 13;
constexpr int kPreciseDegree = 23;

}  // namespace

Approx exp_fast(float x) {
    const Reduced red = reduce(x);
    const double r = red.r1 - red.k * kLn2Part2;
    // 1/i! for i = 13 down to 2, each rounded to double.
    static constexpr double kCoef[kFastDegree - 1] = {
        1.0 / 6227020800.0, 1.0 / 479001600.0, 1.0 / 39916800.0, 1.0 / 3628800.0,
        1.0 / 362880.0,     1.0 / 40320.0,     1.0 / 5040.0,     1.0 / 720.0,
        1.0 / 120.0,        1.0 / 24.0,        1.0 / 6.0,        0.5,
    };
    double p = kCoef[0];
    for (int i = 1; i < kFastDegree - 1; ++i) p = kCoef[i] + r * p;
    p = 1.0 + r * (1.0 + r * p);
    const double v = p * power_of_two(red.k);
    return {v, v * 0x1p-47};
}

ApproxDD exp_precise(float x) {
    const Reduced red = reduce(x);
    dd::DD r = dd::sub({red.r1, 0.0}, dd::two_prod(red.k, kLn2Part2));
    r = dd::sub(r, {red.k * kLn2Part3, 0.0});
    dd::DD p = {1.0, 0.0};
    for (int i = kPreciseDegree; i >= 1; --i)
        p = dd::add({1.0, 0.0}, dd::div(dd::mul(r, p), static_cast<double>(i)));
    const double scale = power_of_two(red.k);
    return {{p.hi * scale, p.lo * scale}, p.hi * scale * 0x1p-94};
}

Path exp_path(float x, float& out) {
    if (!(x <= 89.0f)) {  // above, +infinity, not a number
        out = x > 0.0f ? std::numeric_limits<float>::infinity() : x + x;
        return Path::special;
    }
    if (x < -104.0f) {
        out = 0.0f;
        return Path::special;
    }
    return decide_in_turn([x] { return exp_fast(x); }, [x] { return exp_precise(x); }, out);
}

}  // namespace single_tiers

float exp_f(float x) {
    float out;
    single_tiers::exp_path(x, out);
    return out;
}
