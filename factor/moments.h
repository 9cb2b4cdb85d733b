// The moments of the principal components program: the means, standard
// deviations and packed correlation matrix of a table of observations held
// observation by observation. Single precision throughout; every sum takes its
// terms one at a time in observation order. The caller passes all storage.
#pragma once

#include <cstddef>

// x: n observations of m variables, observation i's values at x[i*m] ..
//    x[i*m + m - 1]; read only.
// mean, sd, ss: m values each, receiving the means, the standard deviations
//    (divisor n - 1) and the sums of squared deviations from the means.
// r: m(m+1)/2 values receiving the correlations in packed storage: variables
//    b <= a at r[a(a+1)/2 + b]. Nothing is guarded: a zero standard deviation
//    makes its correlations not-a-numbers, and so does n = 1 for all of them.
// dev: kCrossBlock * m values of work.
// Every entry of mean, sd, ss and r is overwritten.
void factor_moments(const float* x, std::size_t n, std::size_t m, float* mean, float* sd, float* ss, float* r,
                    float* dev);
