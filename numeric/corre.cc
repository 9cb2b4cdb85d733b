#include "corre.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "cross_products.h"
#include "single.h"

namespace {

// Columns summed side by side.
constexpr std::size_t kSumColumns = 8;

// The sum of column j kept in means, the working mean in tmean.
void set_working_mean(std::size_t j, float sum, float fn, float* means, float* tmean) {
    tmean[j] = sum;
    means[j] = sum;
    tmean[j] = tmean[j] / fn;
}

}  // namespace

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

    // Column sums, then working means. Each column is summed in order; eight
    // columns walk side by side, so that their sums, each a chain of
    // dependent additions, proceed together.
    std::size_t j0 = 0;
    for (; j0 + kSumColumns <= mm; j0 += kSumColumns) {
        float sum[kSumColumns] = {};
        for (std::size_t i = 0; i < nn; ++i)
            for (std::size_t c = 0; c < kSumColumns; ++c) sum[c] = sum[c] + x[(j0 + c) * nn + i];
        for (std::size_t c = 0; c < kSumColumns; ++c) set_working_mean(j0 + c, sum[c], fn, means, tmean);
    }
    for (std::size_t j = j0; j < mm; ++j) {
        const float* col = x + j * nn;
        float sum = 0.0f;
        for (std::size_t i = 0; i < nn; ++i) sum = sum + col[i];
        set_working_mean(j, sum, fn, means, tmean);
    }

    // Deviations from the working means and their cross-products, packed
    // order. Observations are taken in blocks whose deviations are parked in
    // rx (free until its own step below): each packed entry still receives
    // its products observation after observation, in order, so the result is
    // that of one observation at a time, with fewer passes over r.
    const std::size_t block = std::min<std::size_t>(kCrossBlock, mm);
    for (std::size_t i0 = 0; block > 0 && i0 < nn; i0 += block) {
        const std::size_t b = std::min(block, nn - i0);
        for (std::size_t j = 0; j < mm; ++j) {
            const float* xj = x + j * nn + i0;
            // A hundred columns are more runs than the processor follows on
            // its own: the line two blocks ahead is asked for now.
            if (i0 + 2 * block < nn) __builtin_prefetch(xj + 2 * block);
            for (std::size_t l = 0; l < b; ++l) {
                const float d = xj[l] - tmean[j];
                rx[l * mm + j] = d;
            }
        }
        for (std::size_t l = 0; l < b; ++l)
            for (std::size_t j = 0; j < mm; ++j) dsum[j] = dsum[j] + rx[l * mm + j];
        add_cross_products_packed(r, rx, mm, b);
        if (i0 + b == nn)  // the work vector ends holding the last observation's deviations
            for (std::size_t j = 0; j < mm; ++j) dev[j] = rx[(b - 1) * mm + j];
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
        stds[j] = sqrt_f(d);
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

    fn = sqrt_f(fn - 1.0f);
    for (std::size_t j = 0; j < mm; ++j) stds[j] = stds[j] / fn;
    for (std::size_t j = 0; j < mm; ++j) dsum[j] = rx[j * mm + j];
}
