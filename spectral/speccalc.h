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

// What speccalc returns for one frequency.
struct SpecFit {
    float period = 0.0f;
    float csin = 0.0f;
    float ccos = 0.0f;
    float amp = 0.0f;
};

// speccalc for several frequencies over the same observations, fit[k] for
// freq[k] (fit holds at least as many as freq), with the same results; the
// fits run side by side, so many frequencies in one call cost much less than
// one call each.
void speccalc_many(std::span<const float> x, int32_t first, int32_t last, std::span<const float> freq,
                   std::span<SpecFit> fit);
