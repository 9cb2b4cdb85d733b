#include "corre.h"

#include <cmath>
#include <cstddef>

void corre(int32_t n, int32_t m, int32_t /*mode*/, const float* x, float* means, float* stds, float* rx,
           float* r, float* dsum, float* dev, float* tmean) {
    const std::size_t nn = n > 0 ? static_cast<std::size_t>(n) : 0;
    const std::size_t mm = m > 0 ? static_cast<std::size_t>(m) : 0;
    const std::size_t packed = mm * (mm + 1) / 2;

    for (std::size_t j = 0; j < mm; ++j) {
        dsum[j] = 0.0f;
        tmean[j] = 0.0f;
    }
    for (std::size_t p = 0; p < packed; ++p) r[p] = 0.0f;
    float fn = static_cast<float>(nn);

    // Column sums, then working means.
    for (std::size_t j = 0; j < mm; ++j) {
        const float* col = x + j * nn;
        float sum = 0.0f;
        for (std::size_t i = 0; i < nn; ++i) sum = sum + col[i];
        tmean[j] = sum;
        means[j] = sum;
        tmean[j] = tmean[j] / fn;
    }

    // Deviations from the working means and their cross-products, packed order.
    for (std::size_t i = 0; i < nn; ++i) {
        for (std::size_t j = 0; j < mm; ++j) {
            dev[j] = x[j * nn + i] - tmean[j];
            dsum[j] = dsum[j] + dev[j];
        }
        float* rp = r;
        for (std::size_t j = 0; j < mm; ++j) {
            const float dj = dev[j];
            for (std::size_t k = 0; k <= j; ++k) rp[k] = dj * dev[k] + rp[k];
            rp += j + 1;
        }
    }

    // Means, and the correction by the (nearly zero) sums of deviations.
    std::size_t pos = 0;
    for (std::size_t j = 0; j < mm; ++j) {
        means[j] = means[j] / fn;
        for (std::size_t k = 0; k <= j; ++k, ++pos) r[pos] = r[pos] - dsum[j] * dsum[k] / fn;
    }

    // Root sums of squares.
    for (std::size_t j = 0; j < mm; ++j) {
        const float d = std::fabs(r[j * (j + 1) / 2 + j]);
        stds[j] = static_cast<float>(std::sqrt(static_cast<double>(d)));
    }

    // Full cross-product matrix, then correlations (0 where a root is exactly 0).
    for (std::size_t j = 0; j < mm; ++j) {
        for (std::size_t k = j; k < mm; ++k) {
            const std::size_t p = j + k * (k + 1) / 2;
            rx[j * mm + k] = r[p];
            rx[k * mm + j] = r[p];
            const float denom = stds[j] * stds[k];
            if (denom == 0.0f)
                r[p] = 0.0f;
            else
                r[p] = r[p] / denom;
        }
    }

    fn = static_cast<float>(std::sqrt(static_cast<double>(fn - 1.0f)));
    for (std::size_t j = 0; j < mm; ++j) stds[j] = stds[j] / fn;
    for (std::size_t j = 0; j < mm; ++j) dsum[j] = rx[j * mm + j];
}
