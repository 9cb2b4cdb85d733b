/*
 * Checks nroot against direct eigen calls on the ordinary problem, hand-worked small cases, a
 * double-precision generalised solver and a float replay of its own steps. The generalised solver
 * forms L from b = L L^T, then L^-1 and C = L^-1 a L^-T. It solves C with
 * sorv_ref::symmetric_eigen and maps each y back as x = L^-T y. Every case goes through solve,
 * which hands nroot copies because nroot overwrites a and b.
 */
#include "nroot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "eigen.h"
#include "reference_linalg.h"

namespace {

using Mat = std::vector<double>;  // n x n, row-major, for the reference solver

struct Solved {
    std::vector<float> roots, vecs;
};

Solved solve(int m, std::vector<float> a, std::vector<float> b) {
    // Both outputs are prefilled with -99 so that any entry nroot fails to write makes the
    // comparisons fail.
    Solved s{std::vector<float>(m, -99.0f), std::vector<float>(static_cast<std::size_t>(m) * m, -99.0f)};
    nroot(m, a.data(), b.data(), s.roots.data(), s.vecs.data());
    return s;
}

TEST(Nroot, IdentityRightMatrixGivesTheOrdinaryProblem) {
    const int m = 3;
    const std::vector<float> a{4.0f, 1.0f, -2.0f, 1.0f, 3.0f, 0.5f, -2.0f, 0.5f, 1.0f};
    const std::vector<float> b{1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    Solved s = solve(m, a, b);

    // a's upper triangle packed at i + j(j+1)/2, that is (1,1), (1,2), (2,2), (1,3), (2,3), (3,3),
    // the layout eigen takes.
    std::vector<float> packed{4.0f, 1.0f, 3.0f, -2.0f, 0.5f, 1.0f}, v(9);
    eigen(packed.data(), v.data(), m, EigenMode::values_and_vectors);
    for (int k = 0; k < m; ++k) {
        // Roots must equal eigen's values on a itself exactly, while vectors only need to agree
        // within 1e-6.
        EXPECT_EQ(s.roots[k], packed[k * (k + 1) / 2 + k]);
        for (int i = 0; i < m; ++i) EXPECT_NEAR(s.vecs[k * m + i], v[k * m + i], 1e-6);
    }
}

TEST(Nroot, DiagonalRightMatrixIsSortedThrough) {
    Solved s = solve(2, {1.0f, 0.0f, 0.0f, 1.0f}, {4.0f, 0.0f, 0.0f, 1.0f});
    EXPECT_EQ(s.roots, (std::vector<float>{1.0f, 0.25f}));
    EXPECT_EQ(s.vecs, (std::vector<float>{0.0f, 1.0f, 1.0f, 0.0f}));
}

TEST(Nroot, OrderOne) {
    // a / |b|, and the single component of the unit vector.
    for (float b : {2.0f, -2.0f, 0.3f}) {
        Solved s = solve(1, {3.0f}, {b});
        // The scale uses |b|, so b = -2 gives 1.5 rather than -1.5.
        EXPECT_FLOAT_EQ(s.roots[0], 3.0f / std::fabs(b)) << b;
        EXPECT_FLOAT_EQ(s.vecs[0], 1.0f) << b;
    }
}

TEST(Nroot, OrderZeroTouchesNothing) {
    float sentinel = 5.0f;
    // For m <= 0 nroot returns before touching any pointer, so one float can stand in for all four
    // arrays.
    nroot(0, &sentinel, &sentinel, &sentinel, &sentinel);
    nroot(-3, &sentinel, &sentinel, &sentinel, &sentinel);
    EXPECT_EQ(sentinel, 5.0f);
}

// Reference: the generalised problem a x = lambda b x in double precision via
// b = L L^T, C = L^-1 a L^-T, cyclic Jacobi on C, x = L^-T y.
struct Reference {
    std::vector<double> roots;
    std::vector<std::vector<double>> vecs;  // unit length
};

// Mat here is row-major and n x n; the Cholesky step takes the square root of a negative or zero
// pivot unless b is positive definite.
Reference generalised(int n, const Mat& a, const Mat& b) {
    Mat l(n * n, 0.0);
    for (int j = 0; j < n; ++j) {
        double d = b[j * n + j];
        for (int k = 0; k < j; ++k) d -= l[j * n + k] * l[j * n + k];
        l[j * n + j] = std::sqrt(d);
        for (int i = j + 1; i < n; ++i) {
            double s = b[i * n + j];
            for (int k = 0; k < j; ++k) s -= l[i * n + k] * l[j * n + k];
            l[i * n + j] = s / l[j * n + j];
        }
    }
    Mat li(n * n, 0.0);  // L^-1 by forward substitution, column by column
    for (int c = 0; c < n; ++c)
        for (int i = 0; i < n; ++i) {
            double s = i == c ? 1.0 : 0.0;
            for (int k = 0; k < i; ++k) s -= l[i * n + k] * li[k * n + c];
            // Row i of column c needs only rows above it, already filled, since L is lower
            // triangular.
            li[i * n + c] = s / l[i * n + i];
        }
    sorv_ref::Matrix c(n, sorv_ref::Vector(n, 0.0));
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            double s = 0.0;
            for (int k = 0; k < n; ++k)
                for (int m = 0; m < n; ++m) s += li[i * n + k] * a[k * n + m] * li[j * n + m];
            c[i][j] = s;
        }
    const sorv_ref::Eigen y = sorv_ref::symmetric_eigen(c);
    Reference ref;
    for (int k = 0; k < n; ++k) {
        ref.roots.push_back(y.values[k]);
        std::vector<double> x(n, 0.0);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) x[i] += li[j * n + i] * y.vectors[k][j];  // L^-T y
        double len = 0.0;
        for (double e : x) len += e * e;
        for (double& e : x) e /= std::sqrt(len);
        ref.vecs.push_back(x);
    }
    return ref;
}

TEST(Nroot, AgreesWithDoublePrecisionGeneralisedSolver) {
    std::mt19937 gen(11);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (int n : {2, 4, 7, 11}) {
        Mat a(n * n), g(n * n), b(n * n, 0.0);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j <= i; ++j) a[i * n + j] = a[j * n + i] = static_cast<float>(u(gen));
        for (double& e : g) e = u(gen);
        for (int i = 0; i < n; ++i)  // b = G G^T + I: well conditioned, positive definite
            for (int j = 0; j < n; ++j) {
                double s = i == j ? 1.0 : 0.0;
                for (int k = 0; k < n; ++k) s += g[i * n + k] * g[j * n + k];
                b[i * n + j] = static_cast<float>(s);
            }
        // Copies the upper triangle onto the lower, making b exactly symmetric in both copies.
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < i; ++j) b[i * n + j] = b[j * n + i];
        std::vector<float> af(a.begin(), a.end()), bf(b.begin(), b.end());
        Solved s = solve(n, af, bf);
        Reference ref = generalised(n, a, b);
        // Root tolerances scale with the larger magnitude of the first and last reference root.
        const double scale = std::max(std::fabs(ref.roots.front()), std::fabs(ref.roots.back()));
        for (int k = 0; k < n; ++k) {
            EXPECT_NEAR(s.roots[k], ref.roots[k], 1e-4 * scale) << "n=" << n << " k=" << k;
            double dot = 0.0, len = 0.0;
            for (int i = 0; i < n; ++i) {
                dot += s.vecs[k * n + i] * ref.vecs[k][i];
                len += static_cast<double>(s.vecs[k * n + i]) * s.vecs[k * n + i];
            }
            EXPECT_NEAR(len, 1.0, 1e-5) << "n=" << n << " k=" << k;
            // An eigenvector's sign is free, so only |dot| is required to be near 1.
            EXPECT_NEAR(std::fabs(dot), 1.0, 1e-3) << "n=" << n << " k=" << k;
        }
    }
}

// The order of every single-precision operation is part of the result: the
// steps written out one by one (the packing of b, 1/sqrt|d| for the scale,
// the three products each summed over k from 0, the normalisation by the
// root of the sum of squares), with eigen for the two eigenanalyses, must
// agree to the bit.
TEST(Nroot, SameBitsAsTheStepsInTheirStatedOrder) {
    std::mt19937 gen(23);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (int m : {1, 3, 6}) {
        SCOPED_TRACE(m);
        // at(v, i, j) is element (i, j) of a column-major m x m matrix, the layout nroot uses.
        auto at = [m](std::vector<float>& v, int i, int j) -> float& { return v[j * m + i]; };  // 0-based
        std::vector<float> a(m * m), b(m * m), g(m * m);
        for (int j = 0; j < m; ++j)
            for (int i = 0; i <= j; ++i) at(a, i, j) = at(a, j, i) = u(gen);
        for (float& e : g) e = u(gen);
        for (int j = 0; j < m; ++j)
            for (int i = 0; i <= j; ++i) {
                float s = i == j ? 1.0f : 0.0f;
                for (int k = 0; k < m; ++k) s = s + at(g, i, k) * at(g, j, k);
                at(b, i, j) = at(b, j, i) = s;
            }
        const Solved got = solve(m, a, b);

        std::vector<float> bp(m * (m + 1) / 2), v(m * m), scale(m), sm(m * m), sa(m * m), c(m * (m + 1) / 2),
            w(m * m), roots(m), x(m * m), vecs(m * m);
        for (int j = 0; j < m; ++j)
            for (int i = 0; i <= j; ++i) bp[i + j * (j + 1) / 2] = at(b, i, j);
        eigen(bp.data(), v.data(), m, EigenMode::values_and_vectors);
        for (int j = 0; j < m; ++j)
            scale[j] = 1.0f / static_cast<float>(std::sqrt(static_cast<double>(std::fabs(bp[j * (j + 1) / 2 + j]))));
        for (int j = 0; j < m; ++j)
            for (int i = 0; i < m; ++i) at(sm, i, j) = at(v, i, j) * scale[j];
        for (int i = 0; i < m; ++i)
            for (int j = 0; j < m; ++j) {
                float s = 0.0f;
                // sa(i, j) sums sm(k, i) a(k, j), which is (S^T a)(i, j), in the same k order as
                // nroot.
                for (int k = 0; k < m; ++k) s = s + at(sm, k, i) * at(a, k, j);
                at(sa, i, j) = s;
            }
        for (int j = 0; j < m; ++j)
            for (int i = 0; i <= j; ++i) {
                float s = 0.0f;
                // The upper triangle of C = (S^T a) S, packed as nroot packs it before the second
                // eigen call.
                for (int k = 0; k < m; ++k) s = s + at(sa, i, k) * at(sm, k, j);
                c[i + j * (j + 1) / 2] = s;
            }
        eigen(c.data(), w.data(), m, EigenMode::values_and_vectors);
        for (int i = 0; i < m; ++i) roots[i] = c[i * (i + 1) / 2 + i];
        for (int j = 0; j < m; ++j)
            for (int i = 0; i < m; ++i) {
                float s = 0.0f;
                // x = S W, summed over k from 0, mapping C's eigenvectors back to the original
                // problem.
                for (int k = 0; k < m; ++k) s = s + at(sm, i, k) * at(w, k, j);
                at(x, i, j) = s;
            }
        for (int j = 0; j < m; ++j) {
            float ss = 0.0f;
            for (int i = 0; i < m; ++i) ss = ss + at(x, i, j) * at(x, i, j);
            const float len = static_cast<float>(std::sqrt(static_cast<double>(ss)));
            for (int i = 0; i < m; ++i) at(vecs, i, j) = at(x, i, j) / len;
        }
        // Exact equality: any change in the order of operations inside nroot shows up here.
        for (int k = 0; k < m; ++k) EXPECT_EQ(got.roots[k], roots[k]) << k;
        for (int e = 0; e < m * m; ++e) EXPECT_EQ(got.vecs[e], vecs[e]) << e;
    }
}

}  // namespace
