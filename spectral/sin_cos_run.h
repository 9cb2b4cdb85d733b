// Sines and cosines of runs of angles, rounded to single precision, faster
// than sin_f and cos_f (single.h) one angle at a time.
#pragma once

#include <cstdint>

namespace spectral {

// The most angles one call handles.
inline constexpr int kRunLength = 256;

// s[j] and c[j] := the sine and cosine of the double-precision angle a[j],
// each rounded to single precision, for j = 0 .. count - 1
// (count <= kRunLength). Every value equals sin_f or cos_f of the angle.
void sin_cos_many(const double* a, int count, float* s, float* c);

// The same for the angles (base + j) * w (base a whole number).
void sin_cos_run(double base, double w, int count, float* s, float* c);

}  // namespace spectral
