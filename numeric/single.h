// Library functions for single-precision arithmetic: the argument is widened
// to double, the library evaluates it in double precision, and the result is
// rounded to float before any further use. Every square root, logarithm,
// exponential, arc tangent, sine and cosine of the analysis routines is taken
// this way, so that their results do not depend on a float version of the
// library.
#pragma once

#include <cmath>

inline float sqrt_f(float x) { return static_cast<float>(std::sqrt(static_cast<double>(x))); }

inline float log_f(float x) { return static_cast<float>(std::log(static_cast<double>(x))); }

inline float exp_f(float x) { return static_cast<float>(std::exp(static_cast<double>(x))); }

inline float atan2_f(float y, float x) {
    return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
}

// Sine and cosine take their angle in double precision: the spectral routines
// form their angles in double (a float angle widens exactly, giving the same
// result as for the other functions here).
inline float sin_f(double angle) { return static_cast<float>(std::sin(angle)); }

inline float cos_f(double angle) { return static_cast<float>(std::cos(angle)); }
