// Significance of one cycle by the harmonic dial: the series is cut into
// whole cycles and the cycle vectors are added up.
#pragma once

#include <cstdint>
#include <span>

// The probability that the harmonic vectors of the whole cycles of `freq`
// in the last - first + 1 observations from x(1) = x[0] on add up as well as
// they do by chance; 0 when fewer than two cycles fit. The series reads as 0
// outside observations 1..m (and outside the store).
void bartels(std::span<const float> x, int32_t first, int32_t last, float freq, float& prob);
