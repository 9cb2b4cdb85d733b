/*
 * Tests eigen on hand-worked cases, against an independent double-precision Jacobi reference, and
 * on non-finite input. The helpers turn a full matrix written row by row into the packed upper
 * triangle that eigen reads, and read back the diagonal where the eigenvalues land. Each test
 * packs a matrix, calls eigen, then checks the descending diagonal, the columns of v, and what
 * must stay untouched.
 */
#include "eigen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <random>
#include <vector>

#include "reference_linalg.h"

namespace {

// Takes the indices in either order, so (i, j) and (j, i) name one packed place: pk(2, 0) = pk(0,
// 2) = 0 + 2*3/2 = 3.
std::size_t pk(std::size_t i, std::size_t j) { return i <= j ? i + j * (j + 1) / 2 : j + i * (i + 1) / 2; }

// Packs a full symmetric matrix given row by row.
std::vector<float> pack(const std::vector<std::vector<float>>& full) {
    const std::size_t n = full.size();
    std::vector<float> a(n * (n + 1) / 2);
    // Only the upper triangle of full is read; a lower entry that differs from its mirror is
    // ignored.
    for (std::size_t j = 0; j < n; ++j)
        for (std::size_t i = 0; i <= j; ++i) a[pk(i, j)] = full[i][j];
    return a;
}

std::vector<float> diagonal(const std::vector<float>& a, std::size_t n) {
    std::vector<float> d(n);
    for (std::size_t i = 0; i < n; ++i) d[i] = a[pk(i, i)];
    return d;
}

// Independent reference: classical cyclic Jacobi on the full matrix in double
// precision; eigenvalues descending.
std::vector<double> reference_eigenvalues(const sorv_ref::Matrix& m) { return sorv_ref::symmetric_eigen(m).values; }

TEST(Eigen, OrderOneIsItsOwnEigenvalue) {
    // The off-diagonal sum is 0 here, so nothing rotates; v still receives the identity, replacing
    // the 9.
    float a[1] = {-2.5f};
    float v[1] = {9.0f};
    eigen(a, v, 1, EigenMode::values_and_vectors);
    EXPECT_EQ(a[0], -2.5f);
    EXPECT_EQ(v[0], 1.0f);
}

TEST(Eigen, DiagonalMatrixIsOnlySorted) {
    std::vector<float> a = pack({{1, 0, 0}, {0, 3, 0}, {0, 0, 2}});
    // The fives show that eigen overwrites v with the identity before sorting exchanges its
    // columns.
    std::vector<float> v(9, 5.0f);
    eigen(a.data(), v.data(), 3, EigenMode::values_and_vectors);
    // Diagonal 3, 2, 1 with off-diagonal places still zero.
    EXPECT_EQ(a, pack({{3, 0, 0}, {0, 2, 0}, {0, 0, 1}}));
    // The sort exchanges (1,2) then (2,3): columns e2, e3, e1.
    EXPECT_EQ(v, (std::vector<float>{0, 1, 0, 0, 0, 1, 1, 0, 0}));
}

struct TwoByTwo {
    float a11, a12, a22;
    float l1, l2;          // eigenvalues returned, in order
    float v1[2], v2[2];    // the columns of v, with their signs
};

TEST(Eigen, TwoByTwoValuesVectorsAndSigns) {
    const TwoByTwo cases[] = {
        // x = 0: one rotation with sine -1/sqrt(2).
        {2, 1, 2, 3.0f, 1.0f, {0.70710678f, 0.70710678f}, {-0.70710678f, 0.70710678f}},
        // x = -0.5: the rotation leaves 0.381966, 2.618034; the sort exchanges them.
        {1, 1, 2, 2.6180340f, 0.38196601f, {0.52573111f, 0.85065081f}, {0.85065081f, -0.52573111f}},
        // Negative eigenvalues are sorted last, not by magnitude.
        {0, 2, 0, 2.0f, -2.0f, {0.70710678f, 0.70710678f}, {-0.70710678f, 0.70710678f}},
    };
    for (const TwoByTwo& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a11 << " " << c.a12 << " " << c.a22);
        float a[3] = {c.a11, c.a12, c.a22};
        float v[4] = {};
        eigen(a, v, 2, EigenMode::values_and_vectors);
        // Both bounds scale with |l1|, the larger magnitude, since the smaller eigenvalue's
        // absolute error follows the size of the whole matrix.
        EXPECT_NEAR(a[0], c.l1, 4e-7f * std::fabs(c.l1) + 1e-7f);
        EXPECT_NEAR(a[2], c.l2, 4e-7f * std::fabs(c.l1) + 1e-7f);
        for (int i = 0; i < 2; ++i) {
            // The rotation formulas fix each eigenvector's sign, so the columns are compared with
            // their signs rather than up to sign.
            EXPECT_NEAR(v[i], c.v1[i], 3e-7f);
            EXPECT_NEAR(v[2 + i], c.v2[i], 3e-7f);
        }
    }
}

TEST(Eigen, ValuesOnlyLeavesVectorsUntouchedAndSorts) {
    float a[3] = {1, 1, 2};
    float v[4] = {7, 7, 7, 7};
    eigen(a, v, 2, EigenMode::values_only);
    EXPECT_NEAR(a[0], 2.6180340f, 1e-6f);
    EXPECT_NEAR(a[2], 0.38196601f, 1e-6f);
    for (float e : v) EXPECT_EQ(e, 7.0f);

    std::vector<float> d = pack({{-5, 0, 0}, {0, 1, 0}, {0, 0, 0}});
    // values_only never reads v, so null is accepted; the diagonal -5, 1, 0 sorts by signed value
    // to 1, 0, -5.
    eigen(d.data(), nullptr, 3, EigenMode::values_only);
    EXPECT_EQ(diagonal(d, 3), (std::vector<float>{1, 0, -5}));
}

TEST(Eigen, NonPositiveOrderTouchesNothing) {
    float a[1] = {4};
    float v[1] = {4};
    // Zero and negative orders both become 0, so every loop in eigen is empty, including the
    // identity write into v.
    eigen(a, v, 0, EigenMode::values_and_vectors);
    eigen(a, v, -3, EigenMode::values_and_vectors);
    EXPECT_EQ(a[0], 4);
    EXPECT_EQ(v[0], 4);
}

TEST(Eigen, RandomSymmetricMatricesAgainstDoubleJacobi) {
    std::mt19937 gen(12345);
    std::uniform_real_distribution<float> dist(-10.0f, 10.0f);
    for (std::size_t n : {2u, 3u, 4u, 7u, 12u, 25u, 40u}) {
        for (int rep = 0; rep < 4; ++rep) {
            SCOPED_TRACE(testing::Message() << "n=" << n << " rep=" << rep);
            std::vector<std::vector<float>> full(n, std::vector<float>(n));
            for (std::size_t i = 0; i < n; ++i)
                for (std::size_t j = i; j < n; ++j) full[i][j] = full[j][i] = dist(gen);
            std::vector<std::vector<double>> dfull(n, std::vector<double>(n));
            for (std::size_t i = 0; i < n; ++i)
                for (std::size_t j = 0; j < n; ++j) dfull[i][j] = full[i][j];

            std::vector<float> a = pack(full);
            // Summed in float in the same order as eigen's own loop (row i, then j > i), so the
            // recomputed threshold tracks the one eigen stopped at; the factor 1.0001 below
            // absorbs the float-versus-double difference in the rest of the formula.
            float s = 0;
            for (std::size_t i = 0; i < n; ++i)
                for (std::size_t j = i + 1; j < n; ++j) s += full[i][j] * full[i][j];
            const double final_thr = 1.414 * std::sqrt(double(s)) * 1.0e-6 / double(n);

            std::vector<float> v(n * n);
            eigen(a.data(), v.data(), static_cast<int32_t>(n), EigenMode::values_and_vectors);

            const std::vector<double> ref = reference_eigenvalues(dfull);
            // The eigenvalues come back sorted descending, so the largest magnitude is at one end
            // or the other.
            const double scale = std::max(std::fabs(ref.front()), std::fabs(ref.back()));
            const std::vector<float> got = diagonal(a, n);
            for (std::size_t k = 0; k < n; ++k) {
                EXPECT_NEAR(got[k], ref[k], 2e-5 * scale) << "k=" << k;
                if (k > 0) {
                    EXPECT_GE(got[k - 1], got[k]);
                }
            }
            // What the rotations left off the diagonal is below the final threshold.
            for (std::size_t j = 0; j < n; ++j)
                for (std::size_t i = 0; i < j; ++i) EXPECT_LT(std::fabs(a[pk(i, j)]), final_thr * 1.0001);
            // Orthonormal columns, each an eigenvector of its eigenvalue.
            for (std::size_t p = 0; p < n; ++p) {
                for (std::size_t q = 0; q < n; ++q) {
                    double dot = 0;
                    for (std::size_t i = 0; i < n; ++i) dot += double(v[p * n + i]) * v[q * n + i];
                    // Every pair of columns is checked: unit length on the diagonal, zero dot
                    // product off it.
                    EXPECT_NEAR(dot, p == q ? 1.0 : 0.0, 2e-6 * n);
                }
                for (std::size_t i = 0; i < n; ++i) {
                    double av = 0;
                    for (std::size_t j = 0; j < n; ++j) av += dfull[i][j] * v[p * n + j];
                    // A v_p = lambda_p v_p, formed in double from the full matrix and the float
                    // results.
                    EXPECT_NEAR(av, double(got[p]) * v[p * n + i], 2e-5 * scale);
                }
            }
        }
    }
}

TEST(Eigen, EndsOnNonFiniteInput) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // A not-a-number off the diagonal makes the threshold a not-a-number:
    // nothing is rotated, v stays the identity and a keeps its values.
    const std::vector<std::vector<std::vector<float>>> unrotated = {
        {{1, nan, 0.5f}, {nan, 1, 0.2f}, {0.5f, 0.2f, 1}},
        {{nan, nan, nan}, {nan, nan, nan}, {nan, nan, nan}},
    };
    for (const auto& full : unrotated) {
        std::vector<float> a = pack(full);
        const std::vector<float> before = a;
        // v starts at 3 so the test can see that the identity is written even though no rotation
        // follows.
        std::vector<float> v(9, 3.0f);
        eigen(a.data(), v.data(), 3, EigenMode::values_and_vectors);
        EXPECT_EQ(v, (std::vector<float>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
        for (std::size_t k = 0; k < a.size(); ++k) {
            // A not-a-number never compares equal, so those places are checked only to still be
            // not-a-numbers.
            if (std::isnan(before[k])) EXPECT_TRUE(std::isnan(a[k]));
            else EXPECT_EQ(a[k], before[k]);
        }
    }
    // Rotations that spread not-a-numbers or meet infinities still end, and
    // values_only still leaves v alone.
    const std::vector<std::vector<std::vector<float>>> rotated = {
        {{nan, 0.3f, 0.5f}, {0.3f, 1, 0.2f}, {0.5f, 0.2f, 1}},
        {{1, inf, 0.5f}, {inf, 1, 0.2f}, {0.5f, 0.2f, 1}},
        {{-inf, 0.3f, 0.5f}, {0.3f, 1, 0.2f}, {0.5f, 0.2f, 1}},
    };
    for (const auto& full : rotated) {
        std::vector<float> a = pack(full);
        std::vector<float> v(9, 3.0f);
        eigen(a.data(), v.data(), 3, EigenMode::values_only);
        EXPECT_EQ(v, std::vector<float>(9, 3.0f));
        a = pack(full);
        // Only that this call returns is tested; what it leaves in a and v is not checked.
        eigen(a.data(), v.data(), 3, EigenMode::values_and_vectors);
    }
}

TEST(Eigen, RotationThatCannotReduceItsElementStillEnds) {
    // x*x overflows single precision, so the rotation has sine 0 and leaves
    // the element 1e10 above the threshold: sweeps must still stop.
    float a[3] = {1e20f, 1e10f, -1e20f};
    float v[4] = {};
    // With n = 2 each stage halves the threshold from the norm 1.414e10 until it is at most
    // norm*1e-6/2; 2^21 > 2e6 gives 21 stages. Each stage runs the full 100 sweeps, since the
    // element never drops below the threshold.
    eigen(a, v, 2, EigenMode::values_and_vectors);
    EXPECT_EQ(a[0], 1e20f);
    EXPECT_EQ(a[2], -1e20f);
    EXPECT_EQ(v[0], 1.0f);
    EXPECT_EQ(v[1], 0.0f);
    EXPECT_EQ(v[2], 0.0f);
    EXPECT_EQ(v[3], 1.0f);
}

}  // namespace
