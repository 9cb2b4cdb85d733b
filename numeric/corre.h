// Means, standard deviations, sums of cross-products of deviations and the
// correlation matrix of m variables observed n times, in two passes over the
// data with a correction term for inexact working means.
#pragma once

#include <cstdint>

// The mode of corre: the observations are in memory, in x. It is the only
// computation there is (corre takes every value of mode for it); callers name
// it with this value.
inline constexpr int32_t kCorreInMemory = 1;

// x: n x m column-major (observation i of variable j at x[j*n + i]); read only.
// means, stds (divisor n - 1), dsum, dev, tmean: m values each;
// rx: m x m column-major sums of cross-products of deviations (both triangles);
// r: m(m+1)/2 packed correlations (upper triangle column by column).
// On return dsum holds the diagonal of rx and tmean equals means.
// mode: kCorreInMemory. Non-positive n or m count as zero.
void corre(int32_t n, int32_t m, int32_t mode, const float* x, float* means, float* stds, float* rx,
           float* r, float* dsum, float* dev, float* tmean);
