/*
 * Builds argument lists for holding the single-precision functions against their reference, and
 * checks single calls. Each generator seeds its own mt19937_64, so one seed always gives the same
 * list. random_one draws a per-function mix of ranges. hard_args and open_args start runs of
 * consecutive floats (doubles for sin and cos) from those draws, and edge_args lists fixed
 * boundary values. path_of sends each Fn to its single_tiers path function, and check compares
 * that result with the contract by bits, counting paths, mismatches and, on request, evaluations
 * that fall outside their stated bounds.
 */
#include "single_cases.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "single.h"

namespace single_cases {

using single_tiers::Path;

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
// Compared with midpoint_distance, so an argument counts as hard when its exact result is at most
// this far, relative, from a float midpoint.
constexpr double kHard = 0x1p-30;  // "within 2^-30 of a midpoint"

float float_of_bits(uint32_t bits) { return std::bit_cast<float>(bits); }

double as_double(float v) { return static_cast<double>(v); }

// A float uniform in [lo, hi].
float uniform(std::mt19937_64& gen, double lo, double hi) {
    // The double drawn in [lo, hi] is rounded to float, so the result can land on a float just
    // outside the ends.
    return static_cast<float>(std::uniform_real_distribution<double>(lo, hi)(gen));
}

// A finite float of any size and sign (uniform over the bit patterns).
float any_float(std::mt19937_64& gen) {
    // Rejection sampling: bit patterns for infinities and not-a-numbers are redrawn. Every
    // exponent is about equally likely, so most values are very large or very small.
    for (;;) {
        const float v = float_of_bits(static_cast<uint32_t>(gen()));
        if (std::isfinite(v)) return v;
    }
}

// The same as any_float over all 64-bit patterns, for sin and cos, which take doubles.
double any_double(std::mt19937_64& gen) {
    for (;;) {
        const double v = std::bit_cast<double>(gen());
        if (std::isfinite(v)) return v;
    }
}

// A float whose size is 2^k for k uniform in [lo, hi], any sign.
float scaled(std::mt19937_64& gen, int lo, int hi) {
    const int k = std::uniform_int_distribution<int>(lo, hi)(gen);
    const double m = std::uniform_real_distribution<double>(1.0, 2.0)(gen);
    // The low bit of a fresh draw picks the sign. The magnitude m 2^k lies in [2^k, 2^(k+1))
    // before rounding to float. For example, k = -3 and m = 1.5 give 0.1875.
    return static_cast<float>((gen() & 1 ? -m : m) * std::ldexp(1.0, k));
}

Args random_one(Fn f, std::mt19937_64& gen) {
    // Picks one of four ranges with equal chance. Branches that test pick <= 1 or fall through at
    // the end get half the draws.
    const int pick = static_cast<int>(gen() % 4);
    switch (f) {
        case Fn::sqrt:
        case Fn::log: {
            // Wilks' lambdas and other values in (0, 1], values next to 1,
            // and every positive float.
            if (pick == 0) return {as_double(uniform(gen, 0.0, 1.0)), 0};
            if (pick == 1) return {as_double(uniform(gen, 1.0 - 0x1p-10, 1.0 + 0x1p-10)), 0};
            // A quarter of the draws are near 1 (within 2^-10), and half cover every positive
            // float. fabs can give +0, which log treats as a special case.
            return {as_double(std::fabs(any_float(gen))), 0};
        }
        case Fn::exp: {
            // Bartels' ratios and whatever else: the whole finite range of
            // the result and beyond, small sizes, every float.
            if (pick <= 1) return {as_double(uniform(gen, -110.0, 95.0)), 0};
            if (pick == 2) return {as_double(scaled(gen, -40, 6)), 0};
            return {as_double(any_float(gen)), 0};
        }
        case Fn::atan2: {
            // Correlations in [-1, 1], values of any size.
            if (pick <= 1) return {as_double(uniform(gen, -1.0, 1.0)), as_double(uniform(gen, -1.0, 1.0))};
            if (pick == 2) return {as_double(scaled(gen, -40, 40)), as_double(scaled(gen, -40, 40))};
            return {as_double(any_float(gen)), as_double(any_float(gen))};
        }
        case Fn::sin:
        case Fn::cos: {
            // The scan's angles (i - 1) w with w = (c/n) 2pi in single
            // precision, angles of any size up to 2^40, every double.
            if (pick == 0) {
                const int n = std::uniform_int_distribution<int>(2, 100000)(gen);
                // c is a multiple of 0.01 in [0, n], so w runs over [0, 2pi] and is formed in
                // float arithmetic, as the scan does it. For example, n = 4 and c = 1 give w =
                // 0.25f * 6.2831855f.
                const float c = static_cast<float>(std::uniform_int_distribution<int>(0, 100 * n)(gen)) / 100.0f;
                const float w = c / static_cast<float>(n) * 6.2831855f;
                const int64_t i = std::uniform_int_distribution<int64_t>(0, int64_t{1} << 31)(gen);
                // The angle (i - 1)w is formed in double. Since i reaches 2^31, angles reach far
                // beyond 2pi.
                return {static_cast<double>(i) * static_cast<double>(w), 0};
            }
            if (pick == 1) {
                const int k = std::uniform_int_distribution<int>(-30, 40)(gen);
                return {std::uniform_real_distribution<double>(-1.0, 1.0)(gen) * std::ldexp(1.0, k), 0};
            }
            return {any_double(gen), 0};
        }
    }
    // Reached only for an f outside the enumerators.
    return {0, 0};
}

// Whether v (a float or double argument) has an exact result within 2^-30
// of a float midpoint.
bool is_hard(Fn f, const Args& x) { return single_reference::midpoint_distance(f, x.a, x.b) <= kHard; }

// Equal bits, or both not a number.
bool same_float(float a, float b) {
    // Two not-a-numbers match whatever their sign or payload. Otherwise the bits must agree, so +0
    // and -0 differ.
    return std::isnan(a) ? std::isnan(b) : std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

// The fast evaluation's value, for screening.
double fast_value(Fn f, const Args& x) {
    // log, exp and atan2 take floats, so a and b are narrowed. sin and cos receive the double x.a
    // unchanged.
    const float a = static_cast<float>(x.a), b = static_cast<float>(x.b);
    switch (f) {
        case Fn::log: return single_tiers::log_fast(a).v;
        case Fn::exp: return single_tiers::exp_fast(a).v;
        case Fn::atan2: return single_tiers::atan2_fast(a, b).v;
        case Fn::sin: return single_tiers::sin_fast(x.a).v;
        case Fn::cos: return single_tiers::cos_fast(x.a).v;
        // sqrt has no fast evaluation, so its double square root serves as the screening value.
        case Fn::sqrt: return std::sqrt(x.a);
    }
    return 0;
}

// The distance of v from the nearest float midpoint, relative to v.
double screen_distance(double v) {
    // Zero, infinity and not-a-number return 1, which no threshold passes, so such values are
    // never screened in.
    if (!(std::fabs(v) > 0.0) || !std::isfinite(v)) return 1.0;
    const float g = static_cast<float>(v);
    // lo and hi are the consecutive floats that bracket v. When v is itself a float, lo = v. For
    // example, v = 1 + 0.75 * 2^-23 rounds to g = 1 + 2^-23 > v, so lo = 1, hi = g, mid = 1 +
    // 2^-24, and the result is about 2^-25.
    const float lo = static_cast<double>(g) <= v ? g : std::nextafter(g, -kInf);
    const float hi = static_cast<double>(g) <= v ? std::nextafter(g, kInf) : g;
    // v beyond the largest float has no upper neighbour, so it is not screened in.
    if (std::isinf(lo) || std::isinf(hi)) return 1.0;
    const double mid = (static_cast<double>(lo) + static_cast<double>(hi)) / 2;
    return std::fabs(v - mid) / std::fabs(v);
}

// A midpoint between two floats in (-1, 1), of size 2^k for k uniform in
// [-24, -1].
double random_midpoint(std::mt19937_64& gen) {
    const float g = std::fabs(scaled(gen, -24, -1));
    // The exact midpoint of g and the next float above it. A double holds it exactly because it
    // needs only one more bit than g.
    const double mid = (static_cast<double>(g) + static_cast<double>(std::nextafter(g, kInf))) / 2;
    return gen() & 1 ? -mid : mid;
}

}  // namespace

std::vector<Args> random_args(Fn f, int n, uint64_t seed) {
    std::mt19937_64 gen(seed);
    std::vector<Args> out;
    out.reserve(static_cast<std::size_t>(n));
    // Every draw comes from the one generator, in order, so the same (f, n, seed) always gives the
    // same list.
    for (int i = 0; i < n; ++i) out.push_back(random_one(f, gen));
    return out;
}

std::vector<Args> hard_args(Fn f, int n, uint64_t seed) {
    std::mt19937_64 gen(seed);
    std::vector<Args> out;
    // sqrt gets an empty list.
    if (f == Fn::sqrt) return out;
    if (f == Fn::sin || f == Fn::cos) {
        // a = asin(m) + 2 pi j (acos for the cosine): the result lies within
        // about ulp(a) of m; j up to 2^18 keeps that within 2^-30.
        const bool cosine = f == Fn::cos;
        // Stops at n arguments or after 8n tries, so fewer than n may come back.
        for (int tries = 0; static_cast<int>(out.size()) < n && tries < 8 * n; ++tries) {
            // The right shift by 0 to 18 bits spreads j over all sizes. A shift of 18 leaves only
            // -1, 0 or 1, so small j are common.
            const int64_t j = std::uniform_int_distribution<int64_t>(-(int64_t{1} << 18), int64_t{1} << 18)(gen) >>
                              std::uniform_int_distribution<int>(0, 18)(gen);
            const Args x = {single_reference::angle_of(cosine, random_midpoint(gen), j), 0};
            if (is_hard(f, x)) out.push_back(x);
        }
        return out;
    }
    // Runs of consecutive floats from random starts (both arguments' next
    // floats in turn for atan2), screened by the fast evaluation to within
    // 2^-34 and confirmed by the reference.
    for (int tries = 0; static_cast<int>(out.size()) < n && tries < 4000 * n; ++tries) {
        Args x = random_one(f, gen);
        if (f == Fn::log) x.a = std::fabs(x.a);
        // Only exp arguments within 104 of 0 are kept: below -104 exp_path answers 0 as a special
        // case. Runs still stop above 89 (see the break below).
        if (f == Fn::exp && !(std::fabs(x.a) <= 104.0)) continue;
        if (f == Fn::log && !(x.a > 0.0 && std::isfinite(x.a))) continue;
        // atan2 runs need finite, nonzero y and x.
        if (f == Fn::atan2 && !(std::isfinite(x.a) && std::isfinite(x.b) && x.a != 0 && x.b != 0)) continue;
        for (int step = 0; step < 256 && static_cast<int>(out.size()) < n; ++step) {
            // The cheap screen on the fast value (error 2^-47 or less) comes first. Only
            // candidates within 2^-34 reach the reference's costlier is_hard check.
            if (screen_distance(fast_value(f, x)) <= 0x1p-34 && is_hard(f, x)) out.push_back(x);
            x.a = as_double(std::nextafter(static_cast<float>(x.a), kInf));
            // b moves every second step, so the ratio a/b changes along the run instead of staying
            // nearly fixed.
            if (f == Fn::atan2 && step % 2 == 1) x.b = as_double(std::nextafter(static_cast<float>(x.b), kInf));
            // Ends the run at infinity, or for exp past 89, where exp_path turns to its special
            // case.
            if (!std::isfinite(x.a) || (f == Fn::exp && x.a > 89.0)) break;
        }
    }
    return out;
}

std::vector<Args> open_args(Fn f, int64_t tries, uint64_t seed) {
    std::mt19937_64 gen(seed);
    std::vector<Args> out;
    if (f == Fn::sqrt) return out;
    // t counts candidates over all runs, so exactly `tries` calls are made, whatever the run
    // lengths.
    for (int64_t t = 0; t < tries;) {
        Args x = random_one(f, gen);
        for (int step = 0; step < 1024 && t < tries; ++step, ++t) {
            float result;
            const Path p = path_of(f, x, result);
            // Kept only when the fast evaluation did not decide, so special and fast calls are
            // skipped.
            if (p == Path::precise || p == Path::undecided) out.push_back(x);
            if (f == Fn::sin || f == Fn::cos) {
                // sin and cos step through consecutive doubles; the rest step through floats, as
                // hard_args does.
                x.a = std::nextafter(x.a, std::numeric_limits<double>::infinity());
            } else {
                x.a = as_double(std::nextafter(static_cast<float>(x.a), kInf));
                if (f == Fn::atan2 && step % 2 == 1) x.b = as_double(std::nextafter(static_cast<float>(x.b), kInf));
            }
        }
    }
    return out;
}

std::vector<Args> edge_args(Fn f) {
    std::vector<Args> out;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float basics[] = {0.0f,
                            -0.0f,
                            kInf,
                            -kInf,
                            nan,
                            -nan,
                            std::numeric_limits<float>::denorm_min(),
                            -std::numeric_limits<float>::denorm_min(),
                            float_of_bits(0x007fffff),
                            float_of_bits(0x807fffff),
                            std::numeric_limits<float>::min(),
                            -std::numeric_limits<float>::min(),
                            std::numeric_limits<float>::max(),
                            -std::numeric_limits<float>::max(),
                            1.0f,
                            -1.0f,
                            0.5f,
                            2.0f};
    // v and the floats up to `count` steps on either side.
    auto around = [&](float v, int count) {
        // Pushes v, then each pair of neighbours, for 1 + 2 count entries. A neighbour stepped
        // past the largest float is infinity and repeats.
        float lo = v, hi = v;
        out.push_back({as_double(v), 0});
        for (int i = 0; i < count; ++i) {
            lo = std::nextafter(lo, -kInf);
            hi = std::nextafter(hi, kInf);
            out.push_back({as_double(lo), 0});
            out.push_back({as_double(hi), 0});
        }
    };
    switch (f) {
        case Fn::sqrt:
        case Fn::log:
        case Fn::exp:
            for (float v : basics) out.push_back({as_double(v), 0});
            if (f == Fn::exp) {
                // Overflow (ln of the largest float and of 2^128 less half an
                // ulp), the smallest normal and subnormal results and the
                // edge where results round to 0, the cut-offs.
                for (float v : {88.72283f, 88.7228394f, -87.33654f, -103.27893f, -103.972076f, 89.0f, -104.0f})
                    around(v, 40);
                // Every power of two from 2^-1 down to 2^-149 with both signs. Each one is a float
                // exactly, 2^-149 being the smallest subnormal.
                for (int k = 1; k <= 149; ++k) {
                    out.push_back({std::ldexp(1.0, -k), 0});
                    out.push_back({-std::ldexp(1.0, -k), 0});
                }
            } else {
                // Around 1, and around sqrt(2) and sqrt(1/2), where split moves m between halves.
                // Then every power of two with one neighbour on each side, where the exponent e
                // changes.
                around(1.0f, 200);
                around(static_cast<float>(std::sqrt(2.0)), 8);
                around(static_cast<float>(std::sqrt(0.5)), 8);
                for (int k = -149; k <= 127; ++k) around(static_cast<float>(std::ldexp(1.0, k)), 1);
            }
            break;
        case Fn::atan2: {
            // Nine sizes, so 9 * 9 * 4 = 324 sign pairs, including -0 and -infinity.
            const float sizes[] = {0.0f,
                                   std::numeric_limits<float>::denorm_min(),
                                   0x1p-70f,
                                   0.25f,
                                   1.0f,
                                   3.0f,
                                   0x1p70f,
                                   std::numeric_limits<float>::max(),
                                   kInf};
            // Every quadrant and axis: all sign pairs of these sizes.
            for (float y : sizes)
                for (float x : sizes)
                    for (int s = 0; s < 4; ++s)
                        out.push_back({as_double(s & 1 ? -y : y), as_double(s & 2 ? -x : x)});
            // Not-a-number in either place or both: seven entries.
            for (float v : {0.0f, 1.0f, kInf}) {
                out.push_back({as_double(nan), as_double(v)});
                out.push_back({as_double(v), as_double(nan)});
            }
            out.push_back({as_double(nan), as_double(nan)});
            // Ratios next to the steps of the table (i/8) and to 1.
            for (int i = 1; i <= 16; ++i) {
                // t runs over 1/16, 2/16, ..., 1, so each table step i/8 appears among them. Each
                // t and its float neighbours appear as y/1, 1/y and (-y)/(-1).
                const float t = static_cast<float>(i) / 16.0f;
                for (float y : {std::nextafter(t, 0.0f), t, std::nextafter(t, 2.0f)}) {
                    out.push_back({as_double(y), 1.0});
                    out.push_back({1.0, as_double(y)});
                    out.push_back({-as_double(y), -1.0});
                }
            }
            break;
        }
        case Fn::sin:
        case Fn::cos: {
            const double dbasics[] = {0.0,
                                      -0.0,
                                      std::numeric_limits<double>::infinity(),
                                      -std::numeric_limits<double>::infinity(),
                                      std::numeric_limits<double>::quiet_NaN(),
                                      std::numeric_limits<double>::denorm_min(),
                                      std::numeric_limits<double>::min(),
                                      std::numeric_limits<double>::max(),
                                      -std::numeric_limits<double>::max(),
                                      0x1p-26,
                                      0x1p-27,
                                      0x1p20,
                                      // the double closest to a multiple of pi/2 known
                                      6381956970095103.0 * 0x1p797};
            // As around, but stepping through doubles.
            auto around_d = [&](double v, int count) {
                double lo = v, hi = v;
                out.push_back({v, 0});
                for (int i = 0; i < count; ++i) {
                    lo = std::nextafter(lo, -std::numeric_limits<double>::infinity());
                    hi = std::nextafter(hi, std::numeric_limits<double>::infinity());
                    out.push_back({lo, 0});
                    out.push_back({hi, 0});
                }
            };
            for (double v : dbasics) around_d(v, 2);
            for (float v : basics) out.push_back({as_double(v), 0});
            // Next to k pi/2 for k up to 64 and for k of any size up to 2^60.
            for (int64_t k = 1; k <= 64; ++k) around_d(single_reference::half_pi_multiple(k), 2);
            // A fixed seed, so edge_args returns the same list on every call.
            std::mt19937_64 gen(25);
            for (int i = 0; i < 200; ++i) {
                const int shift = std::uniform_int_distribution<int>(4, 63)(gen);
                // gen() >> shift with shift in [4, 63] keeps k below 2^60. A shift of 63 leaves k
                // at 0 or 1.
                around_d(single_reference::half_pi_multiple(static_cast<int64_t>(gen() >> shift)), 2);
            }
            // Powers of two from 2^-1074 every 7th exponent (the last is 2^1019), each with one
            // neighbour on each side.
            for (int k = -1074; k <= 1023; k += 7) around_d(std::ldexp(1.0, k), 1);
            break;
        }
    }
    return out;
}

Path path_of(Fn f, const Args& x, float& out) {
    // The narrowed a and b are used only by log, exp and atan2.
    const float a = static_cast<float>(x.a), b = static_cast<float>(x.b);
    switch (f) {
        // sqrt has a single evaluation through sqrt_f, so its calls always count as special.
        case Fn::sqrt: out = sqrt_f(a); return Path::special;
        case Fn::log: return single_tiers::log_path(a, out);
        case Fn::exp: return single_tiers::exp_path(a, out);
        case Fn::atan2: return single_tiers::atan2_path(a, b, out);
        case Fn::sin: return single_tiers::sin_path(x.a, out);
        case Fn::cos: return single_tiers::cos_path(x.a, out);
    }
    return Path::special;
}

bool check(Fn f, const Args& x, bool bounds, Tally& tally) {
    float got;
    const Path path = path_of(f, x, got);
    // The contract's float from the reference, computed whatever path the call took.
    const float want = single_reference::contract(f, x.a, x.b);
    ++tally.compared;
    switch (path) {
        case Path::special: ++tally.special; break;
        case Path::fast: ++tally.fast; break;
        case Path::precise: ++tally.precise; break;
        case Path::undecided: ++tally.undecided; break;
    }
    // Matches by bits, with any two not-a-numbers matching.
    bool ok = same_float(got, want);
    if (!ok) ++tally.mismatches;
    // Special cases are exact and have no evaluations to bound. Both evaluations run here even
    // when the call took only the fast one.
    if (bounds && path != Path::special) {
        const float a = static_cast<float>(x.a), b = static_cast<float>(x.b);
        single_tiers::Approx fast{};
        single_tiers::ApproxDD precise{};
        switch (f) {
            case Fn::log: fast = single_tiers::log_fast(a), precise = single_tiers::log_precise(a); break;
            case Fn::exp: fast = single_tiers::exp_fast(a), precise = single_tiers::exp_precise(a); break;
            case Fn::atan2: fast = single_tiers::atan2_fast(a, b), precise = single_tiers::atan2_precise(a, b); break;
            case Fn::sin: fast = single_tiers::sin_fast(x.a), precise = single_tiers::sin_precise(x.a); break;
            case Fn::cos: fast = single_tiers::cos_fast(x.a), precise = single_tiers::cos_precise(x.a); break;
            case Fn::sqrt: break;
        }
        float rounded;
        // Both evaluations must pass bound_ratio at most 1. Wherever either one's bound decides a
        // float, that float must equal the contract's.
        const bool held = single_reference::bound_ratio(f, x.a, x.b, fast.v, 0.0, fast.e) <= 1.0 &&
                          single_reference::bound_ratio(f, x.a, x.b, precise.z.hi, precise.z.lo, precise.e) <= 1.0 &&
                          (!single_tiers::decide(fast, rounded) || same_float(rounded, want)) &&
                          (!single_tiers::decide(precise, rounded) || same_float(rounded, want));
        // A bound failure is counted once, even when the result also mismatched, and makes the
        // check fail.
        if (!held) {
            ++tally.bound_failures;
            ok = false;
        }
    }
    return ok;
}

}  // namespace single_cases
