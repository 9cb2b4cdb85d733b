#include "moments.h"

#include <algorithm>
#include <cstdint>

#include "cross_products.h"
#include "single.h"

void factor_moments(const float* x, std::size_t n, std::size_t m, float* mean, float* sd, float* ss, float* r,
                    float* dev) {
    const float fn = static_cast<float>(n);
    const float fn1 = static_cast<float>(static_cast<int64_t>(n) - 1);
    std::fill(mean, mean + m, 0.0f);
    std::fill(ss, ss + m, 0.0f);
    std::fill(r, r + m * (m + 1) / 2, 0.0f);

    // The sums run over the observations in order; the loops visit the
    // observations on the outside only because they are stored one by one.
    for (std::size_t i = 0; i < n; ++i) {
        const float* row = x + i * m;
        for (std::size_t j = 0; j < m; ++j) mean[j] = mean[j] + row[j];
    }
    for (std::size_t j = 0; j < m; ++j) mean[j] = mean[j] / fn;

    for (std::size_t i = 0; i < n; ++i) {
        const float* row = x + i * m;
        for (std::size_t j = 0; j < m; ++j) {
            const float d = row[j] - mean[j];
            ss[j] = ss[j] + d * d;
        }
    }
    for (std::size_t j = 0; j < m; ++j) sd[j] = sqrt_f(ss[j] / fn1);

    // Cross-products, a pass of kCrossBlock observations at a time.
    for (std::size_t i0 = 0; i0 < n; i0 += kCrossBlock) {
        const std::size_t b = std::min(kCrossBlock, n - i0);
        for (std::size_t q = 0; q < b; ++q) {
            const float* row = x + (i0 + q) * m;
            for (std::size_t j = 0; j < m; ++j) dev[q * m + j] = row[j] - mean[j];
        }
        add_cross_products_packed(r, dev, m, b);
    }

    // Correlations; the diagonal too, which comes out as 1 only approximately.
    for (std::size_t a = 0; a < m; ++a) {
        float* col = r + a * (a + 1) / 2;
        for (std::size_t b = 0; b <= a; ++b) col[b] = col[b] / (sd[a] * sd[b] * fn1);
    }
}
