// Shared helpers of the spectral routines.
#pragma once

#include <cmath>
#include <cstdint>
#include <span>

namespace spectral {

// 2 pi as the single-precision constant of the routines.
inline constexpr float two_pi = 6.2831855f;

// Observation i (counted from 1) of the series; 0 outside 1..limit and outside
// the store, as a zeroed store around the series would give.
inline float obs(std::span<const float> x, int64_t i, int64_t limit) {
    if (i < 1 || i > limit || static_cast<uint64_t>(i) > x.size()) return 0.0f;
    return x[static_cast<std::size_t>(i - 1)];
}

// A single-precision value truncated toward zero to an integer, saturating
// far outside the 64-bit range; not-a-number gives 0 so that no loop runs on it.
inline int64_t trunc_to_int(float v) {
    if (std::isnan(v)) return 0;
    if (v >= 9.2e18f) return INT64_MAX;
    if (v <= -9.2e18f) return INT64_MIN;
    return static_cast<int64_t>(v);
}

}  // namespace spectral
