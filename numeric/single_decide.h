// Deciding the single-precision result of the contract of single.h (the
// float nearest the double nearest the exact value) from an approximation
// with a proven error bound.
//
// Rounding a real number to double and then to float is monotonic, so when
// the two ends of an interval known to hold the exact value give the same
// float, so does every value between them, the exact one included. Rounded
// ends need no care: with |exact - v| <= e, the double nearest the exact
// value lies between fl(v - e) and fl(v + e), rounding being monotonic.
#pragma once

#include <bit>
#include <cstdint>

#include "double_double.h"

namespace single_tiers {

// An approximation v of an exact value with |exact - v| <= e.
struct Approx {
    double v;
    double e;
};

// A double-double approximation z of an exact value with
// |exact - (z.hi + z.lo)| <= e, where e >= 2^-100 |z.hi|.
struct ApproxDD {
    dd::DD z;
    double e;
};

inline bool same_float(double lo, double hi, float& out) {
    const float a = static_cast<float>(lo);
    const float b = static_cast<float>(hi);
    out = a;
    // By their bits: a zero of either sign and the other one differ.
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

// out := the contract's float of the exact value, when the bound decides it.
inline bool decide(const Approx& a, float& out) { return same_float(a.v - a.e, a.v + a.e, out); }

// The ends are hi + fl(lo -+ 2e): each rounded sum of two doubles is the
// double nearest the exact sum, and the exact sums lie outside the interval
// [hi + lo - e, hi + lo + e] that holds the exact value, as rounding
// fl(lo -+ 2e) moves them by at most u (|lo| + 2e) < e (|lo| <= 2^-53 |hi|
// and e >= 2^-100 |hi|).
inline bool decide(const ApproxDD& a, float& out) {
    const double m = a.e + a.e;
    return same_float(a.z.hi + (a.z.lo - m), a.z.hi + (a.z.lo + m), out);
}

// Which evaluation gave a function's result: a special case (exact, taken
// directly), the fast one, the double-double one, or none (the double-double
// bound straddles a rounding boundary; its value's rounding is then taken).
enum class Path { special, fast, precise, undecided };

// The two evaluations of each function for its arguments beyond the special
// cases (see each function's file for that range) and which path a call
// takes; for the tests and the probe.
Approx exp_fast(float x);
ApproxDD exp_precise(float x);
Path exp_path(float x, float& out);

Approx log_fast(float x);
ApproxDD log_precise(float x);
Path log_path(float x, float& out);

Approx atan2_fast(float y, float x);
ApproxDD atan2_precise(float y, float x);
Path atan2_path(float y, float x, float& out);

Approx sin_fast(double a);
ApproxDD sin_precise(double a);
Path sin_path(double a, float& out);

Approx cos_fast(double a);
ApproxDD cos_precise(double a);
Path cos_path(double a, float& out);

// The common tail of every function: the fast evaluation, then the precise
// one, then the precise value's rounding.
template <class Fast, class Precise>
inline Path decide_in_turn(Fast fast, Precise precise, float& out) {
    if (decide(fast(), out)) return Path::fast;
    const ApproxDD p = precise();
    if (decide(p, out)) return Path::precise;
    out = static_cast<float>(p.z.hi + p.z.lo);
    return Path::undecided;
}

}  // namespace single_tiers
