// Sines and cosines of runs of angles, rounded to single precision, faster
// than the library one angle at a time.
#pragma once

#include <cstdint>

namespace spectral {

// The most angles one call handles.
inline constexpr int kRunLength = 256;

// s[j] and c[j] := the sine and cosine of the double-precision angle a[j],
// each rounded to single precision, for j = 0 .. count - 1
// (count <= kRunLength). Every value equals the library's double-precision
// sine or cosine rounded to single precision.
void sin_cos_many(const double* a, int count, float* s, float* c);

// The same for the angles (base + j) * w (base a whole number).
void sin_cos_run(double base, double w, int count, float* s, float* c);

}  // namespace spectral
