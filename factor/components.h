// The principal components of a packed correlation matrix, and the
// coefficients that turn an observation into its standardised score on one
// component. Single precision throughout; the caller passes all storage.
#pragma once

#include <cstddef>

// Eigenanalysis of the m x m correlation matrix r (packed, consumed): the
// eigenvalues, largest first, into eigenvalues[0 .. m-1], and column k of v
// (m x m column-major) the eigenvector of eigenvalues[k].
void principal_components(float* r, float* v, std::size_t m, float* eigenvalues);

// Component with eigenvector vk (m values) and eigenvalue lambda, for
// variables with means `mean` and standard deviations `sd`: the coefficients
// w[i] = vk[i] / (sqrt(lambda) * sd[i]), and as result the intercept
// 0 - w[0]*mean[0] - ... - w[m-1]*mean[m-1], one term at a time. For an
// observation x, intercept + w[0]*x[0] + ... + w[m-1]*x[m-1] is its score on
// the component, standardised to unit variance. Nothing is guarded: a zero or
// negative eigenvalue gives infinities or not-a-numbers.
float component_coefficients(const float* vk, float lambda, const float* mean, const float* sd, std::size_t m,
                             float* w);
