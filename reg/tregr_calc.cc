#include "tregr_calc.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>

#include "cross_products.h"
#include "minv.h"
#include "single.h"

namespace {

bool fits(const TregrWork& w, int32_t k) {
    const TregrSizes z = tregr_work_sizes(k);
    const std::size_t v = z.per_variable;
    return w.mean.size() >= z.mean && w.cross.size() >= z.cross && w.dev.size() >= z.dev && w.corr.size() >= z.corr &&
           w.sd.size() >= v && w.ssq.size() >= v && w.ry.size() >= v && w.beta.size() >= v && w.b.size() >= v &&
           w.seb.size() >= v && w.prow.size() >= v && w.pcol.size() >= v;
}

}  // namespace

void tregr_describe(const float* stack, int32_t n, int32_t k, const TregrWork& w) {
    if (!fits(w, k)) std::abort();
    const std::size_t rows = n > 0 ? static_cast<std::size_t>(n) : 0;
    const std::size_t nk = k > 0 ? static_cast<std::size_t>(k) : 0;
    const std::size_t m = nk + 1;
    const float fn = static_cast<float>(n);
    const float fn1 = static_cast<float>(n - 1);

    // Means of every column, y included. Summing across a row into m running
    // sums keeps each column's own order of terms (observation order).
    for (std::size_t j = 0; j < m; ++j) w.mean[j] = 0.0f;
    for (std::size_t i = 0; i < rows; ++i) {
        const float* row = stack + i * m;
        for (std::size_t j = 0; j < m; ++j) w.mean[j] = w.mean[j] + row[j];
    }
    for (std::size_t j = 0; j < m; ++j) w.mean[j] = w.mean[j] / fn;

    // Sums of products of deviations over the augmented table (x and y), upper
    // triangle, observation by observation. Each entry is the same sequence of
    // single-precision steps as a separate pass would take: the diagonal of x
    // gives ssq, the last column the products with y's deviations, the last
    // diagonal entry the sum of squares of y.
    for (std::size_t e = 0; e < m * m; ++e) w.cross[e] = 0.0f;
    for (std::size_t i0 = 0; i0 < rows; i0 += kCrossBlock) {
        const std::size_t b = std::min(kCrossBlock, rows - i0);
        for (std::size_t q = 0; q < b; ++q) {
            const float* row = stack + (i0 + q) * m;
            for (std::size_t l = 0; l < m; ++l) w.dev[q * m + l] = row[l] - w.mean[l];
        }
        add_cross_products(w.cross.data(), m, w.dev.data(), m, b);
    }

    for (std::size_t j = 0; j < nk; ++j) {
        w.ssq[j] = w.cross[j * m + j];
        w.sd[j] = sqrt_f(w.ssq[j] / fn1);
    }
    for (std::size_t j = 0; j < nk; ++j) {
        for (std::size_t l = 0; l <= j; ++l) {
            const float v = w.cross[j * m + l] / (w.sd[j] * w.sd[l] * fn1);
            w.corr[j * nk + l] = v;
            w.corr[l * nk + j] = v;
        }
    }
}

TregrSummary tregr_fit(int32_t n, int32_t k, const TregrWork& w) {
    const std::size_t nk = k > 0 ? static_cast<std::size_t>(k) : 0;
    const std::size_t m = nk + 1;
    const float fn1 = static_cast<float>(n - 1);

    if (!fits(w, k)) std::abort();
    float det = 0.0f;
    minv(w.corr.data(), static_cast<int32_t>(nk), det, w.prow.data(), w.pcol.data());
    // A singular matrix is not a failure here: everything below is computed
    // from corr as minv left it, and the summary says so.
    const bool singular = det == 0.0f;

    const float ybar = w.mean[nk];
    const float syy = w.cross[nk * m + nk];
    const float sy = sqrt_f(syy / fn1);

    for (std::size_t j = 0; j < nk; ++j) w.ry[j] = w.cross[nk * m + j] / (w.sd[j] * sy * fn1);

    for (std::size_t j = 0; j < nk; ++j) {
        float s = 0.0f;
        for (std::size_t l = 0; l < nk; ++l) s = w.ry[l] * w.corr[j * nk + l] + s;
        w.beta[j] = s;
    }

    float rsq = 0.0f;
    float c = 0.0f;
    for (std::size_t j = 0; j < nk; ++j) {
        rsq = w.beta[j] * w.ry[j] + rsq;
        w.b[j] = (sy / w.sd[j]) * w.beta[j];
        c = w.b[j] * w.mean[j] + c;
    }

    TregrSummary out{};
    out.singular = singular;
    out.b0 = ybar - c;
    const float ssr = rsq * syy;
    const float r = sqrt_f(std::fabs(rsq));
    const float sse = syy - ssr;
    // n, k >= 0 so this cannot overflow 32 bits.
    out.df = static_cast<int32_t>(static_cast<int64_t>(n) - k - 1);
    const float mse = sse / static_cast<float>(out.df);
    for (std::size_t j = 0; j < nk; ++j)
        w.seb[j] = sqrt_f(std::fabs(w.corr[j * nk + j] / w.ssq[j] * mse));
    out.see = sqrt_f(std::fabs(mse));
    out.rsq = r * r;
    return out;
}
