// The reference computations on cases solved by hand: every test that
// checks the suite's numerical routines against them relies on these.
#include "reference_linalg.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using sorv_ref::Matrix;
using sorv_ref::Vector;

// Each case goes through both solve and determinant. The determinant is held to 1e-13 of its own
// size, and the entries to 1e-13 absolute.
TEST(ReferenceLinalg, SolveGivesTheSolutionAndTheDeterminant) {
    struct Case {
        const char* what;
        Matrix a, b, x;
        double det;
    };
    // Second case traced: the pivot search takes row 1 (|3| > 0) and swaps, so det = -(3 x 2) =
    // -6. Clearing row 0 leaves b row (-0.5, 1), which divided by 3 is (-1/6, 1/3).
    const Case cases[] = {
        {"2 x 2, one right-hand side", {{2, 1}, {1, 3}}, {{3}, {5}}, {{0.8}, {1.4}}, 5},
        {"zero in the leading place: rows exchanged", {{0, 2}, {3, 1}}, sorv_ref::identity(2),
         {{-1.0 / 6, 1.0 / 3}, {0.5, 0}}, -6},
        {"3 x 3 inverse with whole entries", {{1, 2, 3}, {0, 1, 4}, {5, 6, 0}}, sorv_ref::identity(3),
         {{-24, 18, 5}, {20, -15, -4}, {-5, 4, 1}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        double det = 0;
        const Matrix x = sorv_ref::solve(c.a, c.b, &det);
        EXPECT_NEAR(det, c.det, 1e-13 * std::fabs(c.det));
        EXPECT_NEAR(sorv_ref::determinant(c.a), c.det, 1e-13 * std::fabs(c.det));
        ASSERT_EQ(x.size(), c.x.size());
        for (std::size_t i = 0; i < x.size(); ++i) {
            ASSERT_EQ(x[i].size(), c.x[i].size());
            for (std::size_t j = 0; j < x[i].size(); ++j) EXPECT_NEAR(x[i][j], c.x[i][j], 1e-13) << i << "," << j;
        }
    }
}

TEST(ReferenceLinalg, SingularHasDeterminantZeroAndNoSolution) {
    // Starts at 7 so the check sees solve overwrite it. After the swap, row (1, 2) loses 0.5 x (2,
    // 4) and its pivot becomes exactly 0.
    double det = 7;
    const Matrix x = sorv_ref::inverse({{1, 2}, {2, 4}}, &det);
    EXPECT_EQ(det, 0.0);
    for (const Vector& row : x)
        for (double e : row) EXPECT_TRUE(std::isnan(e));
}

TEST(ReferenceLinalg, SymmetricEigenDescendingWithUnitVectors) {
    const double r2 = std::sqrt(2.0);
    struct Case {
        const char* what;
        Matrix a;
        Vector values;
        Matrix vectors;  // up to sign
    };
    // The diagonal case needs no rotation at all: only the sort puts 3 before -4, which also swaps
    // the order of the vectors.
    const Case cases[] = {
        {"2 x 2", {{2, 1}, {1, 2}}, {3, 1}, {{1 / r2, 1 / r2}, {1 / r2, -1 / r2}}},
        {"second differences", {{2, -1, 0}, {-1, 2, -1}, {0, -1, 2}}, {2 + r2, 2, 2 - r2},
         {{0.5, -r2 / 2, 0.5}, {1 / r2, 0, -1 / r2}, {0.5, r2 / 2, 0.5}}},
        {"diagonal: sorted by value, not magnitude", {{-4, 0}, {0, 3}}, {3, -4}, {{0, 1}, {1, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const sorv_ref::Eigen e = sorv_ref::symmetric_eigen(c.a);
        ASSERT_EQ(e.values.size(), c.values.size());
        ASSERT_EQ(e.vectors.size(), c.vectors.size());
        for (std::size_t k = 0; k < c.values.size(); ++k) {
            EXPECT_NEAR(e.values[k], c.values[k], 1e-13) << k;
            // Both vectors have unit length, so |dot| = 1 holds only for a parallel vector of
            // either sign.
            double dot = 0;
            for (std::size_t i = 0; i < c.values.size(); ++i) dot += e.vectors[k][i] * c.vectors[k][i];
            EXPECT_NEAR(std::fabs(dot), 1.0, 1e-13) << k;
        }
    }
}

TEST(ReferenceLinalg, StatisticsOfColumns) {
    // Deviations (-1.5, -0.5, 0.5, 1.5) and (-0.5, -1.5, 1.5, 0.5): sums of
    // squares 5 and 5, cross product 3.
    const Vector x{1, 2, 3, 4}, y{2, 1, 4, 3};
    EXPECT_DOUBLE_EQ(sorv_ref::mean(x), 2.5);
    // The sum of squares 5 divided by n - 1 = 3.
    EXPECT_DOUBLE_EQ(sorv_ref::standard_deviation(y), std::sqrt(5.0 / 3.0));
    // EXPECT_DOUBLE_EQ allows four units in the last place. The correlation is 3 / sqrt(5 x 5) =
    // 0.6.
    EXPECT_DOUBLE_EQ(sorv_ref::correlation(x, y), 0.6);
    const Matrix r = sorv_ref::correlation_matrix({x, y});
    EXPECT_EQ(r.size(), 2u);
    EXPECT_DOUBLE_EQ(r[0][1], 0.6);
    EXPECT_DOUBLE_EQ(r[1][0], 0.6);
    // The diagonal is each column correlated with itself.
    EXPECT_DOUBLE_EQ(r[1][1], 1.0);
}

// Every entry of the product is a whole number, so exact equality holds.
TEST(ReferenceLinalg, ProductWithTheTranspose) {
    // (1 3; 2 4) (5; 6) = (23; 34).
    EXPECT_EQ(sorv_ref::multiply(sorv_ref::transpose({{1, 2}, {3, 4}}), {{5}, {6}}), (Matrix{{23}, {34}}));
}

}  // namespace
