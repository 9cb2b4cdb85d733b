// Harmonic fit of one frequency: how strongly a series follows a cycle.
#pragma once

#include <cstdint>
#include <span>

// Correlates x(first)..x(last) with a sine and a cosine of `freq` cycles per
// observation (angles measured from observation 1) and returns the period
// 1/freq, both correlations and their combined amplitude. The series is
// x(1) = x[0] on; an observation outside the store reads as 0. For freq <= 0
// every output is 0.
void speccalc(std::span<const float> x, int32_t first, int32_t last, float freq, float& period, float& csin,
              float& ccos, float& amp);
