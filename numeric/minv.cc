#include "minv.h"

#include <cmath>
#include <cstddef>

void minv(float* a, int32_t n, float& det, int32_t* prow, int32_t* pcol) {
    det = 1.0f;
    if (n <= 0) return;
    const std::size_t m = static_cast<std::size_t>(n);
    // Element (i, j), 0-based, of the column-major matrix.
    auto at = [a, m](std::size_t i, std::size_t j) -> float& { return a[j * m + i]; };

    for (std::size_t k = 0; k < m; ++k) {
        // Pivot search over the trailing submatrix, column by column; only a
        // strictly larger magnitude replaces the candidate, so the first of
        // equal magnitudes stays.
        std::size_t pr = k, pc = k;
        float pivot = at(k, k);
        for (std::size_t j = k; j < m; ++j) {
            for (std::size_t i = k; i < m; ++i) {
                if (std::fabs(pivot) < std::fabs(at(i, j))) {
                    pivot = at(i, j);
                    pr = i;
                    pc = j;
                }
            }
        }
        prow[k] = static_cast<int32_t>(pr);
        pcol[k] = static_cast<int32_t>(pc);

        // Interchanges negate one of the two lines, so the determinant is the
        // plain product of the pivots.
        if (pr > k) {
            for (std::size_t c = 0; c < m; ++c) {
                const float t = at(k, c);
                at(k, c) = at(pr, c);
                at(pr, c) = -t;
            }
        }
        if (pc > k) {
            for (std::size_t c = 0; c < m; ++c) {
                const float t = at(c, k);
                at(c, k) = at(c, pc);
                at(c, pc) = -t;
            }
        }

        if (pivot == 0.0f) {
            det = 0.0f;
            return;
        }

        const float neg = -pivot;
        for (std::size_t i = 0; i < m; ++i) {
            if (i != k) at(i, k) = at(i, k) / neg;
        }
        // Row k is still undivided here.
        for (std::size_t j = 0; j < m; ++j) {
            if (j == k) continue;
            const float akj = at(k, j);
            float* col = &at(0, j);
            const float* colk = &at(0, k);
            for (std::size_t i = 0; i < m; ++i) {
                if (i != k) col[i] = colk[i] * akj + col[i];
            }
        }
        for (std::size_t j = 0; j < m; ++j) {
            if (j != k) at(k, j) = at(k, j) / pivot;
        }
        det = det * pivot;
        at(k, k) = 1.0f / pivot;
    }

    // Undo the interchanges in reverse: a row interchange of the elimination
    // becomes a column interchange and vice versa; the receiving line is
    // negated. The last step never interchanges.
    for (std::size_t k = m - 1; k-- > 0;) {
        const std::size_t r = static_cast<std::size_t>(prow[k]);
        if (r > k) {
            for (std::size_t c = 0; c < m; ++c) {
                const float t = at(c, k);
                at(c, k) = -at(c, r);
                at(c, r) = t;
            }
        }
        const std::size_t q = static_cast<std::size_t>(pcol[k]);
        if (q > k) {
            for (std::size_t c = 0; c < m; ++c) {
                const float t = at(k, c);
                at(k, c) = -at(q, c);
                at(q, c) = t;
            }
        }
    }
}
