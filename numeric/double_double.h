// Double-double arithmetic: a value held as the unevaluated sum hi + lo of two
// doubles with |lo| <= ulp(hi)/2, about 106 significant bits. Everything is
// built from double additions, subtractions, multiplications and divisions,
// each rounded to nearest by every IEEE platform alike, so a result is the
// same bits everywhere. It needs each double operation rounded on its own:
// no fused multiply-add (the build has -ffp-contract=off) and no wider
// intermediate precision (checked below).
//
// u = 2^-53 below. The error bounds hold while no intermediate value
// underflows or overflows: every magnitude between 2^-900 and 2^900 is safe.
#pragma once

#include <cfloat>

#if !defined(FLT_EVAL_METHOD) || FLT_EVAL_METHOD != 0
#error "double-double arithmetic needs every double operation rounded to double"
#endif

namespace dd {

struct DD {
    double hi = 0.0;
    double lo = 0.0;
};

// s + e = a + b exactly, s the rounded sum.
inline DD two_sum(double a, double b) {
    const double s = a + b;
    const double bb = s - a;
    const double e = (a - (s - bb)) + (b - bb);
    return {s, e};
}

// The same when |a| >= |b| (or a is 0).
inline DD fast_two_sum(double a, double b) {
    const double s = a + b;
    return {s, b - (s - a)};
}

// p + e = a * b exactly, p the rounded product: each factor is split into
// two halves of 26 bits whose products are exact.
inline DD two_prod(double a, double b) {
    constexpr double kSplit = 134217729.0;  // 2^27 + 1
    const double p = a * b;
    double t = kSplit * a;
    const double ah = t - (t - a);
    const double al = a - ah;
    t = kSplit * b;
    const double bh = t - (t - b);
    const double bl = b - bh;
    const double e = ((ah * bh - p) + ah * bl + al * bh) + al * bl;
    return {p, e};
}

inline DD neg(DD x) { return {-x.hi, -x.lo}; }

// x + y with a relative error of at most 3u^2 + 13u^3 (the accurate sum of
// two double-double numbers, as analysed by Joldes, Muller and Popescu, 2017).
inline DD add(DD x, DD y) {
    const DD s = two_sum(x.hi, y.hi);
    const DD t = two_sum(x.lo, y.lo);
    const DD v = fast_two_sum(s.hi, s.lo + t.hi);
    return fast_two_sum(v.hi, t.lo + v.lo);
}

inline DD sub(DD x, DD y) { return add(x, neg(y)); }

// x * y with a relative error of at most 9u^2: xh*yh is exact; the terms
// dropped or rounded are xl*yl (at most u^2 |xh*yh|), the two cross
// products (u^2 each), their sum (2u^2) and the sum of the low parts (3u^2),
// 8u^2 |xh*yh| <= 8u^2 (1 + 3u) |x*y| in all.
inline DD mul(DD x, DD y) {
    const DD p = two_prod(x.hi, y.hi);
    const double cross = x.hi * y.lo + x.lo * y.hi;
    return fast_two_sum(p.hi, p.lo + cross);
}

// x / d with a relative error of at most 5u^2. qh = fl(xh/d) leaves the
// remainder xh - qh*d, which is a double and comes out exactly (xh and the
// rounded qh*d agree to within a factor 2); adding xl and dividing round
// twice a value below 2u |x/d|.
inline DD div(DD x, double d) {
    const double qh = x.hi / d;
    const DD p = two_prod(qh, d);
    const double r = ((x.hi - p.hi) - p.lo) + x.lo;
    return fast_two_sum(qh, r / d);
}

// The bound used for every operation above when counting a chain of them.
inline constexpr double kOpError = 9.0 * 0x1p-106;

}  // namespace dd
