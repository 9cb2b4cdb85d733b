#include "nroot.h"

#include <cmath>
#include <cstddef>

#include "eigen.h"
#include "single.h"

void nroot(int32_t m, float* a, float* b, float* roots, float* vecs) {
    if (m <= 0) return;
    const std::size_t mm = static_cast<std::size_t>(m);

    // Pack b's upper triangle in place; (1,1) is already where it belongs.
    for (std::size_t j = 1; j < mm; ++j)
        for (std::size_t i = 0; i <= j; ++i) b[i + j * (j + 1) / 2] = b[j * mm + i];

    // b = V D V^T.
    eigen(b, vecs, m, EigenMode::values_and_vectors);

    // D^-1/2 (absolute values, no test for zero).
    for (std::size_t j = 0; j < mm; ++j) {
        const float d = std::fabs(b[j * (j + 1) / 2 + j]);
        roots[j] = 1.0f / sqrt_f(d);
    }

    // S = V D^-1/2, full, in b.
    for (std::size_t j = 0; j < mm; ++j)
        for (std::size_t i = 0; i < mm; ++i) b[j * mm + i] = vecs[j * mm + i] * roots[j];
    const float* s = b;

    // vecs = S^T a.
    for (std::size_t i = 0; i < mm; ++i)
        for (std::size_t j = 0; j < mm; ++j) {
            float sum = 0.0f;
            for (std::size_t k = 0; k < mm; ++k) sum = sum + s[i * mm + k] * a[j * mm + k];
            vecs[j * mm + i] = sum;
        }

    // C = S^T a S, upper triangle packed into a.
    for (std::size_t j = 0; j < mm; ++j)
        for (std::size_t i = 0; i <= j; ++i) {
            float sum = 0.0f;
            for (std::size_t k = 0; k < mm; ++k) sum = sum + vecs[k * mm + i] * s[j * mm + k];
            a[i + j * (j + 1) / 2] = sum;
        }

    // C = W L W^T; the eigenvalues of C are those of b^-1 a.
    eigen(a, vecs, m, EigenMode::values_and_vectors);
    for (std::size_t i = 0; i < mm; ++i) roots[i] = a[i * (i + 1) / 2 + i];

    // Back to the original coordinates: a = S W, full.
    for (std::size_t j = 0; j < mm; ++j)
        for (std::size_t i = 0; i < mm; ++i) {
            float sum = 0.0f;
            for (std::size_t k = 0; k < mm; ++k) sum = sum + s[k * mm + i] * vecs[j * mm + k];
            a[j * mm + i] = sum;
        }

    // Unit length (no test for a zero column).
    for (std::size_t j = 0; j < mm; ++j) {
        float ss = 0.0f;
        for (std::size_t i = 0; i < mm; ++i) ss = ss + a[j * mm + i] * a[j * mm + i];
        const float len = sqrt_f(ss);
        for (std::size_t i = 0; i < mm; ++i) vecs[j * mm + i] = a[j * mm + i] / len;
    }
}
