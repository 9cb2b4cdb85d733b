// log_f: the natural logarithm of a float (single.h).
//
// Special cases: not a number gives not a number, a negative argument not a
// number, zero -infinity, +infinity itself, and 1 gives +0. Otherwise
// x = 2^e m with m in [sqrt(2)/2, sqrt(2)] (|e| <= 149; a float below the
// normal range is a normal double) and
//   ln x = e ln2 + 2 atanh(s),  s = (m - 1)/(m + 1),  |s| <= 0.1716,
//   2 atanh(s) = 2s Q(s^2),  Q(z) = 1 + z/3 + z^2/5 + ...
// m - 1 is exact (m and 1 within a factor 2) and so is m + 1 (m has at most
// 24 significant bits and is a multiple of 2^-24). When e is not 0,
// |ln x| >= ln2 - ln(sqrt(2)) = 0.3466 while |ln m| <= 0.3466.
//
// Fast evaluation (u = 2^-53), relative error below 2^-48.3:
// - s rounds once (u), z = s*s once more (3u in all); Q's terms up to z^10
//   leave out under 2^-60 relative; Horner's rule with rounded coefficients
//   errs by 21u * Q (all terms positive); z's error moves Q by under 0.1u;
//   2sQ rounds once: under 23.2u relative for 2 atanh(s).
// - e ln2 = e*L1 + e*L2 with e*L1 exact (L1 has 29 significant bits); e*L2
//   and the part of ln 2 left out cost under 2^-79; the two sums round by
//   0.35u and u|result|. Against |ln x| >= 0.3466: 23.2u * 0.3466 / 0.3466
//   + 0.35u / 0.3466 + u < 25.3u.
// e states 2^-47 of the result.
//
// Double-double evaluation, relative error below 2^-97.3:
// - s: 5u^2; z: 19u^2; the coefficients 1/(2j+1): 5u^2 each; Q to z^20 leaves
//   out under 2^-112; Horner's rule, 40 operations of at most 9u^2 and the
//   coefficients' error: 369u^2 * Q; z's error: under 0.2u^2; 2sQ: 14u^2.
//   Under 384u^2 for 2 atanh(s).
// - e ln2 as a product with the double-double ln 2 (9.4u^2) and the sum
//   (3.01u^2): against |ln x| >= 0.3466 with |e ln2| <= 2 |ln x|,
//   384u^2 * 0.3466 / 0.3466 + 2 * 9.4u^2 + 3.01u^2 < 406u^2.
// e states 2^-95 of the result.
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

struct Split {
    double e;  // whole, |e| <= 150
    double m;  // in [sqrt(2)/2, sqrt(2)]
};

Split split(float x) {
    const uint64_t bits = std::bit_cast<uint64_t>(static_cast<double>(x));
    double e = static_cast<double>(static_cast<int64_t>(bits >> 52) - 1023);
    double m = std::bit_cast<double>((bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1023} << 52));
    if (m > kSqrt2) {
        m = m * 0.5;
        e = e + 1.0;
    }
    return {e, m};
}

constexpr int kPreciseTerms = 21;  // Q to z^20

}  // namespace

Approx log_fast(float x) {
    const Split sp = split(x);
    const double s = (sp.m - 1.0) / (sp.m + 1.0);
    const double z = s * s;
    // Q to z^10: 1/(2j + 1) for j = 9 down to 1, each rounded to double.
    static constexpr double kCoef[] = {1.0 / 19, 1.0 / 17, 1.0 / 15, 1.0 / 13, 1.0 / 11,
                                      1.0 / 9,  1.0 / 7,  1.0 / 5,  1.0 / 3};
    double q = 1.0 / 21;
    for (double c : kCoef) q = c + z * q;
    q = 1.0 + z * q;
    const double lm = (s * q) * 2.0;
    const double v = sp.e * kLn2Part1 + (sp.e * kLn2Part2 + lm);
    return {v, (v < 0 ? -v : v) * 0x1p-47};
}

ApproxDD log_precise(float x) {
    const Split sp = split(x);
    const dd::DD s = dd::div({sp.m - 1.0, 0.0}, sp.m + 1.0);
    const dd::DD z = dd::mul(s, s);
    dd::DD q = dd::div({1.0, 0.0}, 2 * kPreciseTerms - 1);
    for (int j = kPreciseTerms - 2; j >= 0; --j) q = dd::add(dd::div({1.0, 0.0}, 2 * j + 1), dd::mul(z, q));
    const dd::DD lm = dd::mul(s, q);
    const dd::DD v = dd::add(dd::mul({sp.e, 0.0}, kLn2), {lm.hi * 2.0, lm.lo * 2.0});
    return {v, (v.hi < 0 ? -v.hi : v.hi) * 0x1p-95};
}

Path log_path(float x, float& out) {
    if (!(x > 0.0f) || x == std::numeric_limits<float>::infinity() || x == 1.0f) {
        if (x != x) out = x + x;
        else if (x < 0.0f) out = std::numeric_limits<float>::quiet_NaN();
        else if (x == 0.0f) out = -std::numeric_limits<float>::infinity();
        else if (x == 1.0f) out = 0.0f;
        else out = x;
        return Path::special;
    }
    return decide_in_turn([x] { return log_fast(x); }, [x] { return log_precise(x); }, out);
}

}  // namespace single_tiers

float log_f(float x) {
    float out;
    single_tiers::log_path(x, out);
    return out;
}
