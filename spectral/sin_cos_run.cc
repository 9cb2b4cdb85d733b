#include "sin_cos_run.h"

#include <bit>
#include <cmath>

#include "single.h"

namespace spectral {

namespace {

// Angles up to this size are reduced exactly enough below (the quadrant count
// stays under 2^20, so its products with the first two parts of pi/2 are exact).
constexpr double kFastLimit = 1.0e6;
// A bound, with a wide margin, on the distance of the approximations below from
// the library's results (each within an ulp of the true value): reduction and
// polynomials are good to about 1e-15.
constexpr double kMargin = 1.0e-14;

// Approximations of sin and cos of (base + j) * w, all angles at once so that
// the compiler can run them side by side: reduction by the nearest multiple of
// pi/2 in three parts, Taylor polynomials on |r| <= pi/4, quadrant by bits.
void approximate(double base, double w, int count, double* s, double* c) {
    constexpr double two_over_pi = 0.63661977236758134308;
    constexpr double round_magic = 6755399441055744.0;     // 1.5 * 2^52: rounds to a whole number
    constexpr double pio2_1 = 1.57079632673412561417e+00;   // pi/2, first 33 bits
    constexpr double pio2_2 = 6.07710050630396597660e-11;   // next 33 bits
    constexpr double pio2_2t = 2.02226624879595063154e-21;  // the rest
    // Two vector steps at a time: the polynomials are chains of dependent
    // operations, and interleaving two of them keeps the processor busy.
#pragma GCC unroll 2
    for (int j = 0; j < count; ++j) {
        const double a = (base + static_cast<double>(j)) * w;
        const double t = a * two_over_pi + round_magic;
        const double k = t - round_magic;
        const uint64_t q = std::bit_cast<uint64_t>(t);  // low bits: k modulo 4
        const double r = ((a - k * pio2_1) - k * pio2_2) - k * pio2_2t;
        const double z = r * r;
        const double ps =
            r + r * z *
                    (-1.0 / 6 +
                     z * (1.0 / 120 +
                          z * (-1.0 / 5040 +
                               z * (1.0 / 362880 +
                                    z * (-1.0 / 39916800 +
                                         z * (1.0 / 6227020800 +
                                              z * (-1.0 / 1307674368000 + z * (1.0 / 355687428096000))))))));
        const double pc =
            1.0 + z * (-0.5 +
                       z * (1.0 / 24 +
                            z * (-1.0 / 720 +
                                 z * (1.0 / 40320 +
                                      z * (-1.0 / 3628800 +
                                           z * (1.0 / 479001600 +
                                                z * (-1.0 / 87178291200 + z * (1.0 / 20922789888000))))))));
        // Odd quadrants swap sine and cosine; quadrants 2, 3 negate the sine
        // and 1, 2 the cosine.
        const uint64_t odd = uint64_t{0} - (q & 1);
        const uint64_t sb = (std::bit_cast<uint64_t>(ps) & ~odd) | (std::bit_cast<uint64_t>(pc) & odd);
        const uint64_t cb = (std::bit_cast<uint64_t>(pc) & ~odd) | (std::bit_cast<uint64_t>(ps) & odd);
        s[j] = std::bit_cast<double>(sb ^ ((q & 2) << 62));
        c[j] = std::bit_cast<double>(cb ^ (((q + 1) & 2) << 62));
    }
}

// The single-precision rounding of a value known to lie within kMargin of v,
// when the whole interval rounds to one value; otherwise not decided.
bool decided(double v, float& out) {
    const float lo = static_cast<float>(v - kMargin);
    const float hi = static_cast<float>(v + kMargin);
    out = lo;
    return lo == hi;
}

}  // namespace

void sin_cos_run(double base, double w, int count, float* s, float* c) {
    double ps[kRunLength], pc[kRunLength];
    approximate(base, w, count, ps, pc);
    for (int j = 0; j < count; ++j) {
        const double a = (base + static_cast<double>(j)) * w;
        const bool fast = std::fabs(a) <= kFastLimit;
        // Near a rounding boundary (rare, and always for a zero result), out
        // of range or not a number: the library decides.
        if (!(fast && decided(ps[j], s[j]))) s[j] = sin_f(a);
        if (!(fast && decided(pc[j], c[j]))) c[j] = cos_f(a);
    }
}

}  // namespace spectral
