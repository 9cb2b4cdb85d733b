#include "hpfilter.h"

void hpfilt(const double* y_, double* d_, double* t_, double* v_, int32_t ldv, int32_t n, double lambda,
            int16_t reuse, HpfiltState& state) {
    // Indexes count from 1, as in the recursions.
    auto y = [&](int32_t i) -> double { return y_[i - 1]; };
    auto t = [&](int32_t i) -> double& { return t_[i - 1]; };
    auto d = [&](int32_t i) -> double& { return d_[i - 1]; };
    auto v = [&](int32_t i, int32_t k) -> double& {
        return v_[static_cast<int64_t>(k - 1) * ldv + (i - 1)];
    };

    if (!(reuse == 1 && n == state.n && lambda == state.lambda)) {
        state.lambda = lambda;
        state.n = n;
        double p = 1.0, r = 1.0, q = 0.0;
        for (int32_t i = 3; i <= n; ++i) {
            const double a = p;
            const double b = q;
            p = (1.0 / lambda + (a - b) * 4.0) + r;
            q = (a + a) - b;
            r = a;
            const double det = p * r - q * q;
            v(i, 1) = r / det;
            v(i, 3) = p / det;
            v(i, 2) = -(q / det);
            const double s = 1.0 + p;
            const double c = p;
            p = p - p * p / s;
            r = r - q * q / s;
            q = q - c * q / s;
        }
    }

    // Forward pass.
    double m1 = y(2), m2 = y(1);
    for (int32_t i = 3; i <= n; ++i) {
        const double a = m1;
        m1 = (m1 + m1) - m2;
        m2 = a;
        t(i - 1) = v(i, 1) * m1 + v(i, 2) * m2;
        d(i - 1) = v(i, 2) * m1 + v(i, 3) * m2;
        const double det = v(i, 1) * v(i, 3) - v(i, 2) * v(i, 2);
        const double g1 = v(i, 3) / det;
        const double g2 = -(v(i, 2) / det);
        const double z = (y(i) - m1) / (1.0 + g1);
        m1 = g1 * z + m1;
        m2 = g2 * z + m2;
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
        }
        const double det = v(k, 1) * v(k, 3) - v(k, 2) * v(k, 2);
        const double g1 = v(k, 3) / det;
        const double g2 = -(v(k, 2) / det);
        const double z = (y(i) - m1) / (1.0 + g1);
        m1 = g1 * z + m1;
        m2 = g2 * z + m2;
    }
    t(1) = m1;
    t(2) = m2;

    for (int32_t i = 1; i <= n; ++i) d(i) = y(i) - t(i);
}
