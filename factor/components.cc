/*
 * Runs the eigenanalysis of the packed correlation matrix in place, then turns one eigenvector
 * into standardised score coefficients and an intercept.
 */
#include "components.h"

#include <cstdint>

#include "eigen.h"
#include "single.h"

void principal_components(float* r, float* v, std::size_t m, float* eigenvalues) {
    eigen(r, v, static_cast<int32_t>(m), EigenMode::values_and_vectors);
    // Entry (k, k) in packed storage sits at k(k+1)/2 + k = k(k+3)/2. For k = 2 that is index 5.
    for (std::size_t k = 0; k < m; ++k) eigenvalues[k] = r[k * (k + 3) / 2];
}

float component_coefficients(const float* vk, float lambda, const float* mean, const float* sd, std::size_t m,
                             float* w) {
    const float root = sqrt_f(lambda);
    for (std::size_t i = 0; i < m; ++i) w[i] = vk[i] / (root * sd[i]);
    float c = 0.0f;
    for (std::size_t i = 0; i < m; ++i) c = c - w[i] * mean[i];
    return c;
}
