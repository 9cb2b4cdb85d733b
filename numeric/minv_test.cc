#include "minv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "reference_linalg.h"

namespace {

struct Result {
    std::vector<float> a;
    float det;
    std::vector<int32_t> prow, pcol;
};

// Runs minv on a matrix given row by row (as written on paper).
Result invert_rows(int n, const std::vector<float>& rows) {
    Result r{std::vector<float>(static_cast<std::size_t>(n) * n), -99.0f,
             std::vector<int32_t>(n, -1), std::vector<int32_t>(n, -1)};
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) r.a[j * n + i] = rows[i * n + j];
    minv(r.a.data(), n, r.det, r.prow.data(), r.pcol.data());
    return r;
}

// Element (i, j), 0-based, of a column-major result.
float at(const Result& r, int n, int i, int j) { return r.a[j * n + i]; }

TEST(Minv, OrderZeroAndOne) {
    float det = -5.0f;
    minv(nullptr, 0, det, nullptr, nullptr);
    EXPECT_EQ(det, 1.0f);

    Result r = invert_rows(1, {4.0f});
    EXPECT_EQ(r.det, 4.0f);
    EXPECT_EQ(r.a[0], 0.25f);

    r = invert_rows(1, {0.0f});
    EXPECT_EQ(r.det, 0.0f);
    EXPECT_EQ(r.a[0], 0.0f);
}

TEST(Minv, ZeroMatrixReturnsAtFirstStepUnchanged) {
    Result r = invert_rows(3, std::vector<float>(9, 0.0f));
    EXPECT_EQ(r.det, 0.0f);
    for (float v : r.a) EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(r.prow[0], 0);
    EXPECT_EQ(r.pcol[0], 0);
}

TEST(Minv, DiagonalPivotsOnLargestFirst) {
    Result r = invert_rows(3, {1, 0, 0, 0, 2, 0, 0, 0, 3});
    EXPECT_EQ(r.det, 6.0f);
    // Step 1 takes 3 at (3, 3), step 2 takes 2 at (2, 2), step 3 the 1 that
    // the first interchanges moved to (3, 3).
    EXPECT_EQ(r.prow, (std::vector<int32_t>{2, 1, 2}));
    EXPECT_EQ(r.pcol, (std::vector<int32_t>{2, 1, 2}));
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(at(r, 3, i, j), i == j ? 1.0f / static_cast<float>(i + 1) : 0.0f)
                << i << "," << j;
}

TEST(Minv, PermutationMatrixGivesTransposeAndSignedDeterminant) {
    struct Case {
        std::vector<float> rows;
        float det;
    };
    const std::vector<Case> cases = {
        {{0, 1, 0, 1, 0, 0, 0, 0, 1}, -1.0f},  // one swap
        {{0, 1, 0, 0, 0, 1, 1, 0, 0}, 1.0f},   // a cycle of three
        {{0, 0, 1, 0, 1, 0, 1, 0, 0}, -1.0f},  // swap of the outer two
    };
    for (const Case& c : cases) {
        Result r = invert_rows(3, c.rows);
        EXPECT_EQ(r.det, c.det);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) EXPECT_EQ(at(r, 3, i, j), c.rows[j * 3 + i]) << i << "," << j;
    }
}

TEST(Minv, EqualMagnitudesLowestColumnThenRowWins) {
    // |4| at (2, 1) and (1, 2): column 1 is searched first.
    Result r = invert_rows(2, {1, 4, -4, 2});
    EXPECT_EQ(r.prow[0], 1);
    EXPECT_EQ(r.pcol[0], 0);
    EXPECT_EQ(r.det, 18.0f);
    // |4| at (1, 1) and (2, 2): (1, 1) is the first candidate and stays.
    r = invert_rows(2, {4, 1, 2, -4});
    EXPECT_EQ(r.prow[0], 0);
    EXPECT_EQ(r.pcol[0], 0);
    EXPECT_EQ(r.det, -18.0f);
    // |2| at (2, 1) and (1, 2) after a smaller (1, 1): (2, 1) wins.
    r = invert_rows(2, {1, 2, 2, 1});
    EXPECT_EQ(r.prow[0], 1);
    EXPECT_EQ(r.pcol[0], 0);
    EXPECT_EQ(r.det, -3.0f);
}

TEST(Minv, TwoByTwoWorkedThroughExactly) {
    // [[1, 2], [3, 4]]: pivots 4 then -0.5 after both interchanges at step 1;
    // every intermediate is exact in single precision.
    Result r = invert_rows(2, {1, 2, 3, 4});
    EXPECT_EQ(r.det, -2.0f);
    EXPECT_EQ(at(r, 2, 0, 0), -2.0f);
    EXPECT_EQ(at(r, 2, 0, 1), 1.0f);
    EXPECT_EQ(at(r, 2, 1, 0), 1.5f);
    EXPECT_EQ(at(r, 2, 1, 1), -0.5f);
}

TEST(Minv, SingularAtLaterStepLeavesPartialElimination) {
    // [[2, 0], [2, 0]]: step 1 pivots on (1, 1); step 2 meets a zero.
    Result r = invert_rows(2, {2, 0, 2, 0});
    EXPECT_EQ(r.det, 0.0f);
    EXPECT_EQ(at(r, 2, 0, 0), 0.5f);
    EXPECT_EQ(at(r, 2, 1, 0), -1.0f);
    EXPECT_EQ(at(r, 2, 0, 1), 0.0f);
    EXPECT_EQ(at(r, 2, 1, 1), 0.0f);

    // Two equal rows of a 3 x 3 matrix with exactly representable steps.
    r = invert_rows(3, {1, 2, 4, 1, 2, 4, 2, 1, 8});
    EXPECT_EQ(r.det, 0.0f);
}

TEST(Minv, UnderflowingDeterminantStillInverts) {
    Result r = invert_rows(3, {1e-20f, 0, 0, 0, 1e-20f, 0, 0, 0, 1e-20f});
    EXPECT_EQ(r.det, 0.0f);  // 1e-60 is below the smallest single value
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(at(r, 3, i, j), i == j ? 1.0f / 1e-20f : 0.0f);
}

// Independent reference: the inverse by Gauss-Jordan elimination with
// partial pivoting in double precision, solving A X = I; also its determinant.
// Matrices row-major.
std::vector<double> reference_inverse(int n, const std::vector<double>& a, double& det) {
    sorv_ref::Matrix rows(n);
    for (int i = 0; i < n; ++i) rows[i].assign(a.begin() + i * n, a.begin() + (i + 1) * n);
    std::vector<double> x;
    for (const sorv_ref::Vector& row : sorv_ref::inverse(rows, &det)) x.insert(x.end(), row.begin(), row.end());
    return x;
}

TEST(Minv, AgreesWithDoubleOnRandomWellConditionedMatrices) {
    std::mt19937 gen(12345);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (int n : {2, 3, 5, 8, 17, 40, 71}) {
        for (int rep = 0; rep < 3; ++rep) {
            // Small random entries plus one dominant entry of random sign in
            // every row, placed by a random permutation: well conditioned,
            // determinant of moderate size, and the pivots wander over the
            // whole matrix so both interchanges and their undoing are used.
            std::vector<float> rows(static_cast<std::size_t>(n) * n);
            const float small = 0.5f / static_cast<float>(n);
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j) rows[i * n + j] = small * u(gen);
            std::vector<int> perm(n);
            for (int i = 0; i < n; ++i) perm[i] = i;
            std::shuffle(perm.begin(), perm.end(), gen);
            for (int i = 0; i < n; ++i)
                rows[i * n + perm[i]] += (u(gen) < 0 ? -1.0f : 1.0f) * (1.0f + 0.5f * u(gen));
            const std::vector<double> rd(rows.begin(), rows.end());
            double det_ref = 0;
            const std::vector<double> ref = reference_inverse(n, rd, det_ref);

            Result r = invert_rows(n, rows);
            ASSERT_NE(r.det, 0.0f);
            EXPECT_NEAR(r.det / det_ref, 1.0, 1e-4 * n) << "n=" << n;
            double scale = 0;
            for (double v : ref) scale = std::max(scale, std::abs(v));
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j)
                    ASSERT_NEAR(at(r, n, i, j), ref[i * n + j], 2e-6 * scale * n)
                        << "n=" << n << " (" << i << "," << j << ")";
        }
    }
}

TEST(Minv, InvertsCorrelationLikeMatrixWithShuffledPivots) {
    // A symmetric matrix whose largest element lies off the leading position
    // at every step, so both kinds of interchange and their undoing are used.
    const int n = 4;
    const std::vector<float> rows = {1.0f, 0.2f,  0.1f,  0.3f,  //
                                     0.2f, 3.0f,  -0.4f, 0.5f,  //
                                     0.1f, -0.4f, 2.0f,  -0.2f,  //
                                     0.3f, 0.5f,  -0.2f, 5.0f};
    double det_ref = 0;
    const std::vector<double> ref =
        reference_inverse(n, std::vector<double>(rows.begin(), rows.end()), det_ref);
    Result r = invert_rows(n, rows);
    EXPECT_EQ(r.prow[0], 3);
    EXPECT_EQ(r.pcol[0], 3);
    EXPECT_NEAR(r.det, det_ref, 1e-5 * std::abs(det_ref));
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) EXPECT_NEAR(at(r, n, i, j), ref[i * n + j], 1e-6);
}

}  // namespace

namespace {

// The routine's steps transcribed one by one, 1-based as they are stated,
// on a column-major matrix: the full pivot search column by column, the
// interchanges with their negations, the divisions and reductions in their
// order, then the interchanges undone in reverse.
Result literal_minv(int n, const std::vector<float>& rows) {
    Result r{std::vector<float>(static_cast<std::size_t>(n) * n), 1.0f, std::vector<int32_t>(n), std::vector<int32_t>(n)};
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) r.a[j * n + i] = rows[i * n + j];
    auto a = [&](int i, int j) -> float& { return r.a[(j - 1) * n + (i - 1)]; };
    std::vector<int> prow(n + 1), pcol(n + 1);
    for (int k = 1; k <= n; ++k) {
        prow[k] = k;
        pcol[k] = k;
        float pivot = a(k, k);
        for (int j = k; j <= n; ++j)
            for (int i = k; i <= n; ++i)
                if (std::fabs(pivot) < std::fabs(a(i, j))) {
                    pivot = a(i, j);
                    prow[k] = i;
                    pcol[k] = j;
                }
        r.prow[k - 1] = prow[k] - 1;
        r.pcol[k - 1] = pcol[k] - 1;
        if (const int row = prow[k]; row > k)
            for (int c = 1; c <= n; ++c) {
                const float t = a(k, c);
                a(k, c) = a(row, c);
                a(row, c) = -t;
            }
        if (const int col = pcol[k]; col > k)
            for (int c = 1; c <= n; ++c) {
                const float t = a(c, k);
                a(c, k) = a(c, col);
                a(c, col) = -t;
            }
        if (pivot == 0.0f) {
            r.det = 0.0f;
            return r;
        }
        for (int i = 1; i <= n; ++i)
            if (i != k) a(i, k) = a(i, k) / -pivot;
        for (int i = 1; i <= n; ++i)
            for (int j = 1; j <= n; ++j)
                if (i != k && j != k) a(i, j) = a(i, k) * a(k, j) + a(i, j);
        for (int j = 1; j <= n; ++j)
            if (j != k) a(k, j) = a(k, j) / pivot;
        r.det = r.det * pivot;
        a(k, k) = 1.0f / pivot;
    }
    for (int k = n - 1; k >= 1; --k) {
        if (const int row = prow[k]; row > k)
            for (int c = 1; c <= n; ++c) {
                const float t = a(c, k);
                a(c, k) = -a(c, row);
                a(c, row) = t;
            }
        if (const int col = pcol[k]; col > k)
            for (int c = 1; c <= n; ++c) {
                const float t = a(k, c);
                a(k, c) = -a(col, c);
                a(col, c) = t;
            }
    }
    return r;
}

bool same_bits(const std::vector<float>& x, const std::vector<float>& y) {
    return x.size() == y.size() && std::memcmp(x.data(), y.data(), x.size() * sizeof(float)) == 0;
}

// Against the transcription to the bit (inverse, determinant and every
// pivot's place), on random matrices of every small order: entries of any
// size, so that the pivots wander, and entries from a few magnitudes of both
// signs, so that ties between equal magnitudes are frequent.
TEST(Minv, SameBitsAsTheStepsTranscribed) {
    std::mt19937 gen(777);
    std::uniform_real_distribution<float> u(-4.0f, 4.0f);
    const float few[] = {-2.0f, -1.0f, -0.5f, 0.0f, 0.5f, 1.0f, 2.0f, 1.0f, -1.0f};
    for (int n = 1; n <= 9; ++n) {
        for (int rep = 0; rep < 200; ++rep) {
            std::vector<float> rows(static_cast<std::size_t>(n) * n);
            for (float& v : rows) v = rep % 2 ? u(gen) : few[gen() % 9];
            const Result expected = literal_minv(n, rows);
            const Result got = invert_rows(n, rows);
            ASSERT_TRUE(same_bits(got.a, expected.a)) << "n=" << n << " rep=" << rep;
            ASSERT_EQ(std::memcmp(&got.det, &expected.det, sizeof(float)), 0) << "n=" << n << " rep=" << rep;
            if (expected.det != 0.0f) {  // after a singular return the later entries are not set
                ASSERT_EQ(got.prow, expected.prow) << "n=" << n << " rep=" << rep;
                ASSERT_EQ(got.pcol, expected.pcol) << "n=" << n << " rep=" << rep;
            }
        }
    }
}

}  // namespace
