#include "canor.h"

#include <cmath>
#include <cstddef>
#include <limits>

#include "minv.h"
#include "nroot.h"
#include "single.h"

CanorResult canor(int32_t n, int32_t nleft, int32_t nright, const float* r, float* roots, float* wilks,
                  float* cancorr, float* chi2, int32_t* df, float* rcoef, float* lcoef, float* work,
                  int32_t* pivots) {
    CanorResult result;
    const int32_t ip = nleft > 0 ? nleft : 0;
    const int32_t iq = nright > 0 ? nright : 0;
    const std::size_t p = static_cast<std::size_t>(ip), q = static_cast<std::size_t>(iq), t = p + q;

    // The full t x t matrix R, position after position (symmetric, so row- and
    // column-major alike).
    std::size_t pos = 0;
    for (std::size_t i = 0; i < t; ++i)
        for (std::size_t j = 0; j < t; ++j)
            work[pos++] = i < j ? r[i + j * (j + 1) / 2] : r[j + i * (i + 1) / 2];

    // R11 compacted to p x p at the front (column 1 is already in place).
    for (std::size_t j = 1; j < p; ++j)
        for (std::size_t i = 0; i < p; ++i) work[p * j + i] = work[t * j + i];

    // R12 (p x q) into lcoef, R22 (q x q) into rcoef; R11's compaction
    // stopped below position p*p <= t*p, where R12 starts.
    pos = 0;
    for (std::size_t j = p; j < t; ++j)
        for (std::size_t i = 0; i < p; ++i) lcoef[pos++] = work[t * j + i];
    pos = 0;
    for (std::size_t j = p; j < t; ++j)
        for (std::size_t i = p; i < t; ++i) rcoef[pos++] = work[t * j + i];

    float det = 0.0f;
    minv(work, ip, det, pivots, pivots + p);
    if (det == 0.0f) {
        result.singular = true;
        return result;
    }

    // T = R11^-1 R12, row by row over R11^-1 (same leading dimension p), with
    // roots as the row buffer.
    for (std::size_t i = 0; i < p; ++i) {
        for (std::size_t j = 0; j < q; ++j) {
            float sum = 0.0f;
            for (std::size_t k = 0; k < p; ++k) sum = sum + work[k * p + i] * lcoef[j * p + k];
            roots[j] = sum;
        }
        for (std::size_t j = 0; j < q; ++j) work[i + j * p] = roots[j];
    }
    const float* tm = work;

    // A = R12^T T (q x q) after T.
    float* a = work + p * q;
    for (std::size_t j = 0; j < q; ++j)
        for (std::size_t i = 0; i < q; ++i) {
            float sum = 0.0f;
            for (std::size_t k = 0; k < p; ++k) sum = sum + lcoef[i * p + k] * tm[j * p + k];
            a[j * q + i] = sum;
        }

    // Roots and right-hand vectors of R22^-1 A.
    float* e = a + q * q;
    nroot(iq, a, rcoef, roots, e);

    const float fn = static_cast<float>(n), fp = static_cast<float>(ip), fq = static_cast<float>(iq);
    for (std::size_t i = 0; i < q; ++i) {
        if (!(roots[i] > 0.0f)) break;
        cancorr[i] = sqrt_f(roots[i]);
        wilks[i] = 1.0f;
        for (std::size_t j = i; j < q; ++j) wilks[i] = (1.0f - roots[j]) * wilks[i];
        const float logw = log_f(std::fabs(wilks[i]));
        chi2[i] = -((fn - 0.5f * (fp + fq + 1.0f)) * logw);
        // Wider than the result to keep the product defined for any counts.
        const int64_t d = (static_cast<int64_t>(ip) - static_cast<int64_t>(i)) *
                          (static_cast<int64_t>(iq) - static_cast<int64_t>(i));
        df[i] = d > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                        : static_cast<int32_t>(d);
        for (std::size_t k = 0; k < q; ++k) rcoef[i * q + k] = e[i * q + k];
        for (std::size_t j = 0; j < p; ++j) {
            float& l = lcoef[i * p + j];
            l = 0.0f;
            for (std::size_t k = 0; k < q; ++k) l = l + tm[k * p + j] * rcoef[i * q + k];
            l = l / cancorr[i];
        }
        result.delivered = static_cast<int32_t>(i + 1);
    }
    return result;
}
