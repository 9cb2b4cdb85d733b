// The plain reference of the single-precision functions (single.h), for the
// tests and the probe only: arbitrary-precision evaluations by MPFR, never
// linked into the programs.
#pragma once

#include <cstdint>

namespace single_reference {

enum class Fn { sqrt, log, exp, atan2, sin, cos };

const char* name(Fn f);

// The contract's result: the exact value rounded to double (subnormals and
// overflow as a double has them), then to float. b is the second argument
// of atan2 (a = y, b = x) and is ignored by the others.
float contract(Fn f, double a, double b = 0.0);

// |exact - (hi + lo)| / e: at most 1 when an approximation's bound holds.
double bound_ratio(Fn f, double a, double b, double hi, double lo, double e);

// The distance of the exact value from the nearest midpoint between two
// floats, relative to the value (1 when the value is not finite or zero).
double midpoint_distance(Fn f, double a, double b = 0.0);

// The double nearest asin(v) + 2 pi j (acos when cosine), for making angles
// whose sine or cosine lies next to a chosen value.
double angle_of(bool cosine, double v, int64_t j);

// The double nearest k pi/2.
double half_pi_multiple(int64_t k);

// The exact reduction of a > 0 by quarter turns, a = (4j + quadrant) pi/2 + r
// with r nearest 0: returns the quadrant, and through ratio
// |r - (hi + lo)| / (2^-102.4 |r| + 2^-200), at most 1 when hi + lo is r
// within the bound of quarter_turns.h.
int quarter_turns(double a, double hi, double lo, double& ratio);

// The constants of single_constants.h: the double nearest each (hi) and the
// double nearest the rest (lo); i is the numerator of atan(i/8).
enum class Constant { pi, pi_half, three_pi_quarter, two_over_pi, ln2, inv_ln2, sqrt2, atan_eighths };
void nearest_pair(Constant c, int i, double& hi, double& lo);

// |c - (parts[0] + ... + parts[n - 1])|, rounded to double.
double rest_after(Constant c, const double* parts, int n);

// The binary digits 64 w + 1 .. 64 w + 64 of 2/pi after the point.
uint64_t two_over_pi_word(int w);

}  // namespace single_reference
