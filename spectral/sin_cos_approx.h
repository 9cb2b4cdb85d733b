// A double-precision approximation of the sine and cosine of one angle, or
// of several side by side (the value type may be a vector of doubles with U
// the unsigned integer vector of the same size). It is used only where its
// result is then rounded to single precision and a rounding it cannot decide
// goes to sin_f and cos_f (single.h); its error bound is what makes that
// decision sound.
//
// Error bound, for an exactly given angle |a| <= kApproxLimit:
//   |result - exact sine (cosine) of a| <= kApproxError.
// Derivation (u = 2^-53, the unit roundoff):
// - The quadrant k = round(a * 2/pi) is a whole number with |k| < 2^20; when
//   a * 2/pi rounds across a half, k is off by one and |r| stays below
//   pi/4 + 1e-9 < 0.7854.
// - r = ((a - k*P1) - k*P2) - k*P3: P1 and P2 have at most 33 significant bits, so
//   k*P1 and k*P2 are exact; a - k*P1 is exact (a and k*P1 are within a
//   factor 2 of each other, or k = 0); the two later subtractions round,
//   each by at most u*|r| <= 0.9e-16, and k*P3 (below 2.2e-15) by at most
//   2.5e-31; P1 + P2 + P3 differs from pi/2 by under 2e-37, times |k|.
//   So r is within 2e-16 of a - k*pi/2, and sine and cosine move by no more
//   than their argument.
// - Truncation of the Taylor series at |r| <= 0.7854: under
//   |r|^19/19! < 1e-19 for the sine and |r|^18/18! < 3e-18 for the cosine.
// - Horner steps with rounded coefficients (relative error u each): the
//   last addition rounds by u*|result| <= u; what it adds to the leading r
//   (or 1) is below 0.082 for the sine (0.31 for the cosine) and carries a
//   relative error below 5u (2u, plus 0.7u*|z| from the inner sum). Under
//   1.5u = 1.7e-16 for the sine, 2.1u = 2.4e-16 for the cosine.
// - Quadrant: swapping and negating are exact.
// Total under 4.5e-16; kApproxError states 1e-15.
#pragma once

#include <cstdint>

namespace spectral {

// Angles up to this size are reduced accurately (the quadrant count stays
// under 2^20, so its products with the first two parts of pi/2 are exact).
inline constexpr double kApproxLimit = 1.0e6;
// The bound on the distance of approx_sin_cos's results from the exact values.
inline constexpr double kApproxError = 1.0e-15;

// The margin of the decision to round an approximation v to single precision
// instead of asking sin_f or cos_f, whose result is the float nearest the
// double nearest the exact value: when v is known to lie within 4e-15 of the
// exact value, so is that double within 4.1e-15 (half an ulp, at most
// 5.6e-17, away from it), and when v - kDecideMargin and v + kDecideMargin
// round to the same float, so does that double, rounding being monotonic and
// the two computed ends lying within 1.2e-16 of the exact ones.
inline constexpr double kDecideMargin = 1.0e-14;

// out := the float of sin_f or cos_f for the angle whose sine or cosine v
// approximates (within 4e-15) when kDecideMargin decides it; false when not.
inline bool decided(double v, float& out) {
    const float lo = static_cast<float>(v - kDecideMargin);
    const float hi = static_cast<float>(v + kDecideMargin);
    out = lo;
    return lo == hi;
}

// s, c := sine and cosine of a (|a| <= kApproxLimit, else meaningless):
// reduction by the nearest multiple of pi/2 in three parts, Taylor
// polynomials on |r| <= pi/4, quadrant by bits.
template <class V, class U>
[[gnu::always_inline]] inline void approx_sin_cos(const V& a, V& s, V& c) {
    constexpr double two_over_pi = 0.63661977236758134308;
    constexpr double round_magic = 6755399441055744.0;     // 1.5 * 2^52: rounds to a whole number
    constexpr double pio2_1 = 1.57079632673412561417e+00;   // pi/2, first 33 bits
    constexpr double pio2_2 = 6.07710050630396597660e-11;   // next 33 bits
    constexpr double pio2_2t = 2.02226624879595063154e-21;  // the rest
    const V t = a * two_over_pi + round_magic;
    const V k = t - round_magic;
    const U q = __builtin_bit_cast(U, t);  // low bits: k modulo 4
    const V r = ((a - k * pio2_1) - k * pio2_2) - k * pio2_2t;
    const V z = r * r;
    const V ps = r + r * z *
                         (-1.0 / 6 +
                          z * (1.0 / 120 +
                               z * (-1.0 / 5040 +
                                    z * (1.0 / 362880 +
                                         z * (-1.0 / 39916800 +
                                              z * (1.0 / 6227020800 +
                                                   z * (-1.0 / 1307674368000 + z * (1.0 / 355687428096000))))))));
    const V pc =
        1.0 + z * (-0.5 +
                   z * (1.0 / 24 +
                        z * (-1.0 / 720 +
                             z * (1.0 / 40320 +
                                  z * (-1.0 / 3628800 +
                                       z * (1.0 / 479001600 +
                                            z * (-1.0 / 87178291200 + z * (1.0 / 20922789888000))))))));
    // Odd quadrants swap sine and cosine; quadrants 2, 3 negate the sine and
    // 1, 2 the cosine.
    const U odd = U{} - (q & 1);
    const U sb = (__builtin_bit_cast(U, ps) & ~odd) | (__builtin_bit_cast(U, pc) & odd);
    const U cb = (__builtin_bit_cast(U, pc) & ~odd) | (__builtin_bit_cast(U, ps) & odd);
    s = __builtin_bit_cast(V, sb ^ ((q & 2) << 62));
    c = __builtin_bit_cast(V, cb ^ (((q + 1) & 2) << 62));
}

}  // namespace spectral
