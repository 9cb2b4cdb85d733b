// Sums of cross-products of deviations, the inner loop of every moment
// computation: the products of the deviations of a few observations added to
// the upper triangle of a symmetric matrix.
//
// Each entry receives its products one at a time in observation order, every
// step rounded to single precision, exactly as one observation after another
// would give; taking several observations per pass only loads and stores the
// triangle less often.
#pragma once

#include <cstddef>

// Observations per pass over the triangle: callers that gather deviations for
// a pass hold this many observations.
inline constexpr std::size_t kCrossBlock = 8;

// dev: the deviations of b observations of m variables, observation l's at
// dev[l*m] .. dev[l*m + m - 1]. For every entry (i, j), 0 <= i <= j < m, and
// for l = 0 .. b - 1 in order: entry = dev[l*m + i] * dev[l*m + j] + entry.
// Any b is taken (passes of kCrossBlock observations).

// Packed symmetric storage: entry (i, j) at r[i + j(j+1)/2].
void add_cross_products_packed(float* r, const float* dev, std::size_t m, std::size_t b);

// Column-major storage with leading dimension ld >= m: entry (i, j) at
// c[j*ld + i]. Entries below the diagonal and rows m .. ld - 1 are not touched.
void add_cross_products(float* c, std::size_t ld, const float* dev, std::size_t m, std::size_t b);

// The vectors the entries are computed in: four lanes on every processor, or
// eight (AVX) where the processor has them, which the two calls above take.
// Both give the same bits; wide lanes asked for on a processor without them
// are the baseline ones.
enum class CrossLanes { baseline, wide };
bool cross_wide_available();
void add_cross_products_packed(float* r, const float* dev, std::size_t m, std::size_t b, CrossLanes lanes);
void add_cross_products(float* c, std::size_t ld, const float* dev, std::size_t m, std::size_t b,
                        CrossLanes lanes);
