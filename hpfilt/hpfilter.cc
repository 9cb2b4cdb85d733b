#include "hpfilter.h"

#include <initializer_list>

#include "pair_div.h"

// The recursions compute every quantity exactly as written, one rounding per
// operation in the order given; what differs from a line-by-line transcription
// is only the schedule. The work table and the forward pass run in one loop,
// since row i of the table is all that step i of the forward pass needs: the
// table's recursion and the forward recursion do not wait for each other, and
// their divisions go two at a time where the processor allows it.
void hpfilt(const double* y_, double* d_, double* t_, double* v_, int32_t ldv, int32_t n, double lambda,
            int16_t reuse, HpfiltState& state) {
    // Indexes count from 1, as in the recursions.
    auto y = [&](int32_t i) -> double { return y_[i - 1]; };
    auto t = [&](int32_t i) -> double& { return t_[i - 1]; };
    auto d = [&](int32_t i) -> double& { return d_[i - 1]; };
    auto v = [&](int32_t i, int32_t k) -> double& {
        return v_[static_cast<int64_t>(k - 1) * ldv + (i - 1)];
    };

    // One step of the forward pass with row i of the work table.
    double m1 = y(2), m2 = y(1);
    auto forward = [&](int32_t i, double v1, double v2, double v3) {
        const double a = m1;
        m1 = (m1 + m1) - m2;
        m2 = a;
        t(i - 1) = v1 * m1 + v2 * m2;
        d(i - 1) = v2 * m1 + v3 * m2;
        const double det = v1 * v3 - v2 * v2;
        const Quotients g = pair_div(v3, det, v2, det);
        const double g1 = g.first;
        const double g2 = -g.second;
        const double z = (y(i) - m1) / (1.0 + g1);
        m1 = g1 * z + m1;
        m2 = g2 * z + m2;
    };

    if (!(reuse == 1 && n == state.n && lambda == state.lambda)) {
        state.lambda = lambda;
        state.n = n;
        const double inverse = 1.0 / lambda;
        double p = 1.0, r = 1.0, q = 0.0;
        for (int32_t i = 3; i <= n; ++i) {
            const double a = p;
            const double b = q;
            p = (inverse + (a - b) * 4.0) + r;
            q = (a + a) - b;
            r = a;
            const double det = p * r - q * q;
            const double s = 1.0 + p;
            const double c = p;
            // r/det, p/det, q/det, p*p/s, q*q/s and c*q/s, the three that
            // carry the recursion first.
            const Quotients pq = pair_div(p * p, s, q * q, s);
            const Quotients cq = pair_div(c * q, s, q, det);
            const Quotients rp = pair_div(r, det, p, det);
            const double v1 = rp.first, v3 = rp.second, v2 = -cq.second;
            v(i, 1) = v1;
            v(i, 3) = v3;
            v(i, 2) = v2;
            p = p - pq.first;
            r = r - pq.second;
            q = q - cq.first;
            forward(i, v1, v2, v3);
        }
    } else {
        for (int32_t i = 3; i <= n; ++i) forward(i, v(i, 1), v(i, 2), v(i, 3));
    }
    t(n) = m1;
    t(n - 1) = m2;

    // Backward pass, reading the work table in reverse order.
    m1 = y(n - 1);
    m2 = y(n);
    for (int32_t i = n - 2; i >= 1; --i) {
        const int32_t i1 = i + 1;
        const int32_t k = n - i + 1;
        const double a = m1;
        m1 = (m1 + m1) - m2;
        m2 = a;
        if (i > 2) {
            const double e1 = v(k, 3) * m2 + v(k, 2) * m1 + t(i);
            const double e2 = v(k, 2) * m2 + v(k, 1) * m1 + d(i);
            const double b11 = v(k, 3) + v(i1, 1);
            const double b12 = v(k, 2) + v(i1, 2);
            const double b22 = v(k, 1) + v(i1, 3);
            const double det = b11 * b22 - b12 * b12;
            t(i) = (-(b12 * e1) + b11 * e2) / det;
            d(i) = y(i) - t(i);  // both final now: the pass reads d(i) no more
        }
        const double det = v(k, 1) * v(k, 3) - v(k, 2) * v(k, 2);
        const Quotients g = pair_div(v(k, 3), det, v(k, 2), det);
        const double g1 = g.first;
        const double g2 = -g.second;
        const double z = (y(i) - m1) / (1.0 + g1);
        m1 = g1 * z + m1;
        m2 = g2 * z + m2;
    }
    t(1) = m1;
    t(2) = m2;

    // The deviations of the rows the backward pass did not finish (rows 3 to
    // n - 2 have theirs).
    for (int32_t i : {1, 2, n - 1, n}) d(i) = y(i) - t(i);
}
