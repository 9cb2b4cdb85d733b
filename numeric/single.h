// The library functions of single-precision arithmetic: square root,
// natural logarithm, exponential, two-argument arc tangent, sine and cosine.
// Every one of them in the analysis routines is taken here.
//
// The contract: f_f(x) is the float nearest the double nearest the exact
// value f(x), both roundings to nearest with ties to even: the argument is
// widened to double, the function's exact value rounded to double, and that
// rounded to float. Special values follow the IEEE functions: not a number
// gives not a number; log_f(0) = -infinity, log_f of a negative number is
// not a number; exp_f(+-infinity) = +infinity, +0; sin_f and cos_f of an
// infinity are not a number; atan2_f of zeros and infinities is the
// quadrant's angle (see single_atan2.cc).
//
// The results are this project's own, the same bits on every platform and
// compiler: the square root is a basic operation that every IEEE platform
// rounds correctly (and rounding the double square root of a float to
// float gives the float nearest the exact root, a double having more than
// twice the bits of a float); the other five are evaluated here from basic
// operations alone, without the platform's math library (single_exp.cc,
// single_log.cc, single_atan2.cc, single_sin_cos.cc): a fast evaluation with
// a proven error bound, and where that bound leaves the rounding open, a
// double-double one with a bound near 2^-95 (single_decide.h).
#pragma once

#include <cmath>

inline float sqrt_f(float x) { return static_cast<float>(std::sqrt(static_cast<double>(x))); }

float log_f(float x);

float exp_f(float x);

float atan2_f(float y, float x);

// Sine and cosine take their angle in double precision: the spectral routines
// form their angles in double (a float angle widens exactly, giving the same
// result as for the other functions here). Any double angle is reduced
// exactly (quarter_turns.h).
float sin_f(double angle);

float cos_f(double angle);
