// atan2_f: the angle of the point (x, y), in (-pi, pi] (single.h).
//
// Special cases, as the IEEE functions define them: not a number in either
// argument gives not a number; y = +-0 gives +-0 for x > 0 or x = +0 and
// +-pi for x < 0 or x = -0; x = +-0 (y not 0) gives +-pi/2; y infinite gives
// +-pi/4 or +-3pi/4 for x infinite, else +-pi/2; x infinite (y finite, not 0)
// gives +-0 for x > 0 and +-pi for x < 0. Each constant is the float nearest
// the double nearest the exact angle.
//
// Otherwise, with a = |y| and b = |x| both finite and not 0: the arc tangent
// T = atan(t) of t = min(a, b)/max(a, b) in [0, 1], then
// theta0 = T (a <= b) or pi/2 - T (a > b), theta = theta0 (x > 0) or
// pi - theta0 (x < 0), with the sign of y. With i the whole number nearest
// 8t and c = i/8 (for i >= 1),
//   T = atan(c) + atan(u),  u = (num - c*den)/(den + c*num),  |u| <= 0.0626,
// where num = min(a, b), den = max(a, b). The numerator and denominator of u
// are exact: as num >= den/16 (i >= 1), the last bit of num is worth at
// least 2^-5 of the last bit g of den, so num, c*den and c*num are multiples
// of g/256 (i <= 8), and the sums stay below 2^33 g/256. For i = 0,
// u = t itself. t is at least 2^-277 (the ratio of two floats), so nothing
// below underflows.
//
// atan(u) = u A(u^2), A(w) = 1 - w/3 + w^2/5 - ...; where T adds atan(c)
// (at least 0.1243) to atan(u) (at most 0.0625 in size), T >= 0.0618,
// |atan(u)| <= 1.01 T and atan(c) <= 2.01 T; pi/2 - T >= T and pi - theta0
// >= theta0, so the errors of T carry over relative to the result.
//
// Fast evaluation (u = 2^-53), relative error below 21u < 2^-48.6:
// u rounds once (1.002u in atan(u)); A to w^6 leaves out under 2^-59.9;
// Horner's rule with rounded coefficients 13u * 1.0027; u*A rounds once:
// 15.06u for atan(u). T: 15.06u * 1.01 + 0.5u * 2.01 (the double atan(c))
// + u (the sum) < 17.2u. pi/2 - T: + 0.7u (the double pi/2) + u; pi -
// theta0: + 0.7u + u. e states 2^-47 of the result.
//
// Double-double evaluation, relative error below 273u^2 < 2^-97.9:
// u: 5u^2; w: 19u^2; A to w^13 leaves out under 2^-116; Horner's rule, 26
// operations and the coefficients' error: 244u^2; u*A: 14u^2; atan(u) under
// 259u^2; T: 259u^2 * 1.01 + the table's 2^-109 against T >= 0.0618 + 3.01u^2
// < 266u^2; each of the two differences adds the constant's error (under
// 0.7u^2) and 3.01u^2. e states 2^-95 of the result.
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

float magnitude(float v) { return std::bit_cast<float>(std::bit_cast<uint32_t>(v) & 0x7fffffffu); }
bool negative(float v) { return (std::bit_cast<uint32_t>(v) >> 31) != 0; }

// atan(t) = atan(c) + atan(n/d), c = i/8.
struct Parts {
    bool swap;  // |y| > |x|: theta0 = pi/2 - T
    int i;
    double n, d;
};

Parts parts(float y, float x) {
    const double a = static_cast<double>(magnitude(y));
    const double b = static_cast<double>(magnitude(x));
    const bool swap = a > b;
    const double num = swap ? b : a;
    const double den = swap ? a : b;
    const int i = static_cast<int>((num / den) * 8.0 + 0.5);
    if (i == 0) return {swap, 0, num, den};
    const double c = static_cast<double>(i) * 0.125;
    return {swap, i, num - c * den, den + c * num};
}

constexpr int kPreciseTerms = 14;  // A to w^13

}  // namespace

Approx atan2_fast(float y, float x) {
    const Parts p = parts(y, x);
    const double u = p.n / p.d;
    const double w = u * u;
    // A to w^6: (-1)^j / (2j + 1) for j = 6 down to 1, each rounded to double.
    static constexpr double kCoef[] = {1.0 / 13, -1.0 / 11, 1.0 / 9, -1.0 / 7, 1.0 / 5, -1.0 / 3};
    double a = 0.0;
    for (double c : kCoef) a = c + w * a;
    a = 1.0 + w * a;
    double t = u * a;
    if (p.i > 0) t = kAtanEighths[p.i - 1].hi + t;
    if (p.swap) t = kPiHalf.hi - t;
    if (negative(x)) t = kPi.hi - t;
    if (negative(y)) t = -t;
    return {t, (t < 0 ? -t : t) * 0x1p-47};
}

ApproxDD atan2_precise(float y, float x) {
    const Parts p = parts(y, x);
    const dd::DD u = dd::div({p.n, 0.0}, p.d);
    const dd::DD w = dd::mul(u, u);
    const double last = 2 * kPreciseTerms - 1;
    dd::DD a = dd::div({(kPreciseTerms - 1) % 2 == 0 ? 1.0 : -1.0, 0.0}, last);
    for (int j = kPreciseTerms - 2; j >= 0; --j)
        a = dd::add(dd::div({j % 2 == 0 ? 1.0 : -1.0, 0.0}, 2 * j + 1), dd::mul(w, a));
    dd::DD t = dd::mul(u, a);
    if (p.i > 0) t = dd::add(kAtanEighths[p.i - 1], t);
    if (p.swap) t = dd::sub(kPiHalf, t);
    if (negative(x)) t = dd::sub(kPi, t);
    if (negative(y)) t = dd::neg(t);
    return {t, (t.hi < 0 ? -t.hi : t.hi) * 0x1p-95};
}

Path atan2_path(float y, float x, float& out) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    const float a = magnitude(y);
    const float b = magnitude(x);
    const bool special = !(a > 0.0f && a < inf && b > 0.0f && b < inf);
    if (!special) return decide_in_turn([=] { return atan2_fast(y, x); }, [=] { return atan2_precise(y, x); }, out);
    if (y != y) {
        out = y + y;
    } else if (x != x) {
        out = x + x;
    } else {
        float angle;
        if (a == 0.0f) angle = negative(x) ? static_cast<float>(kPi.hi) : 0.0f;
        else if (a == inf && b == inf)
            angle = negative(x) ? static_cast<float>(kThreePiQuarter) : static_cast<float>(kPiHalf.hi * 0.5);
        else if (b == 0.0f || a == inf) angle = static_cast<float>(kPiHalf.hi);
        else angle = negative(x) ? static_cast<float>(kPi.hi) : 0.0f;  // b infinite
        out = negative(y) ? -angle : angle;
    }
    return Path::special;
}

}  // namespace single_tiers

float atan2_f(float y, float x) {
    float out;
    single_tiers::atan2_path(y, x, out);
    return out;
}
