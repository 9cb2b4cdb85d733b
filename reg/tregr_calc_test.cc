/*
 * Tests the single-precision regression routines tregr_describe and tregr_fit against hand-worked
 * numbers, a step-by-step single-precision transcription, and an independent double-precision
 * least-squares fit. Each case builds a row-major table of n rows, each holding k predictors
 * followed by y. It runs describe and then fit on one Work, and keeps a copy of the correlations
 * taken between the two calls. Edge cases cover identical predictors, no predictors, an exact
 * relation, zero degrees of freedom and a single row.
 */
#include "tregr_calc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "minv.h"
#include "reference_linalg.h"

namespace {

// Storage for one run of the arithmetic, sized from k.
struct Work {
    int32_t k;
    std::vector<float> mean, cross, dev, corr, sd, ssq, ry, beta, b, seb;
    std::vector<int32_t> prow, pcol;
    // The buffers sized k+1 (mean, and cross as (k+1)^2) have one slot beyond the k predictors;
    // the rest hold one value per predictor, or k*k for corr.
    explicit Work(int32_t k_)
        : k(k_), mean(k + 1), cross((k + 1) * (k + 1)), dev(kCrossBlock * (k + 1)), corr(k * k), sd(k), ssq(k),
          ry(k), beta(k), b(k), seb(k), prow(k), pcol(k) {}
    // Both calls in run take a view of the same buffers, so whatever describe writes is what fit
    // reads.
    TregrWork view() { return {mean, cross, dev, corr, sd, ssq, ry, beta, b, seb, prow, pcol}; }
};

struct Fitted {
    Work w;
    std::vector<float> corr_before_inverse;
    TregrSummary s;
};

Fitted run(const std::vector<float>& stack, int32_t n, int32_t k) {
    Fitted r{Work(k), {}, {}};
    tregr_describe(stack.data(), n, k, r.w.view());
    // The copy is taken after describe and before fit, so the checks on corr_before_inverse see
    // the correlations as describe left them.
    r.corr_before_inverse = r.w.corr;
    r.s = tregr_fit(n, k, r.w.view());
    return r;
}

TEST(Tregr, HandCheckedSimpleRegression) {
    // x = 1..4, y = 3, 5, 8, 9: xbar 2.5, Sxx 5, ybar 6.25, Sxy 10.5, Syy 22.75,
    // slope 2.1, intercept 1, R squared 110.25 / 113.75, mse 0.7 / 2.
    const std::vector<float> stack = {1, 3, 2, 5, 3, 8, 4, 9};
    // n = 4 rows, k = 1: the table holds the (x, y) pairs 1,3 2,5 3,8 4,9.
    Fitted r = run(stack, 4, 1);
    EXPECT_EQ(r.w.mean[0], 2.5f);
    EXPECT_EQ(r.w.ssq[0], 5.0f);
    EXPECT_FLOAT_EQ(r.w.sd[0], std::sqrt(5.0f / 3.0f));
    EXPECT_FLOAT_EQ(r.corr_before_inverse[0], 1.0f);
    EXPECT_FLOAT_EQ(r.w.b[0], 2.1f);
    EXPECT_NEAR(r.s.b0, 1.0f, 2e-6);
    EXPECT_FLOAT_EQ(r.s.rsq, 110.25f / 113.75f);
    EXPECT_EQ(r.s.df, 2);
    EXPECT_NEAR(r.s.see, std::sqrt(0.35), 2e-6);
    // seb = sqrt(mse / Sxx) = sqrt(0.35 / 5) = sqrt(0.07).
    EXPECT_NEAR(r.w.seb[0], std::sqrt(0.07), 2e-6);
    EXPECT_FALSE(r.s.singular);
}

// Two identical variables: every correlation is the same value, so the
// second step of the inversion meets an exact zero (v / -v = -1 and
// -1 * v + v = 0). The fit says so and goes on with what minv left.
TEST(Tregr, IdenticalVariablesAreSingular) {
    // Each row is x1, x2, y with x1 == x2.
    const std::vector<float> stack = {1, 1, 3, 2, 2, 5, 3, 3, 8, 4, 4, 9};
    Fitted r = run(stack, 4, 2);
    EXPECT_TRUE(r.s.singular);
    // df = n - k - 1 = 4 - 2 - 1 = 1, reported even though the fit is singular.
    EXPECT_EQ(r.s.df, 1);
    EXPECT_EQ(r.corr_before_inverse[0], r.corr_before_inverse[3]);
    EXPECT_EQ(r.corr_before_inverse[1], r.corr_before_inverse[0]);
}

// The steps written out directly in their stated loop orders on a
// column-major table, with every quantity in single precision: the reorganised
// loops of tregr_describe / tregr_fit must give the same bits.
struct Literal {
    std::vector<float> xbar, sd, ssq, corr, ry, beta, b, seb;
    float b0, see, rsq;
};

float froot(float v) { return static_cast<float>(std::sqrt(static_cast<double>(v))); }

// Returns 1-based arrays: index 0 of each vector is unused, so element j of the routine's output
// matches element j + 1 here.
Literal literal(const std::vector<float>& rowmajor, int n, int k) {
    const int ld = n;
    std::vector<float> st(static_cast<std::size_t>(n) * (k + 1));
    for (int i = 0; i < n; ++i)
        for (int j = 0; j <= k; ++j) st[j * ld + i] = rowmajor[i * (k + 1) + j];
    // S(i, j) is row i, column j of the column-major copy, whose leading dimension is n.
    auto S = [&](int i, int j) { return st[(j - 1) * ld + (i - 1)]; };  // 1-based
    Literal o;
    o.xbar.assign(k + 1, 0);
    o.sd.assign(k + 1, 0);
    o.ssq.assign(k + 1, 0);
    // The size is k*k + 1 because C(l, j) maps to corr[(j-1)*k + l], so C(1, 1) is corr[1] and
    // slot 0 is left over.
    o.corr.assign(k * k + 1, 0);
    auto C = [&](int l, int j) -> float& { return o.corr[(j - 1) * k + l]; };
    for (int j = 1; j <= k; ++j) {
        float s = 0;
        for (int i = 1; i <= n; ++i) s = s + S(i, j);
        o.xbar[j] = s / static_cast<float>(n);
    }
    for (int j = 1; j <= k; ++j) {
        for (int i = 1; i <= n; ++i) {
            const float e = S(i, j) - o.xbar[j];
            o.ssq[j] = e * e + o.ssq[j];
        }
        o.sd[j] = froot(o.ssq[j] / static_cast<float>(n - 1));
    }
    // Rows form the outer loop and only the upper triangle l <= j is accumulated. Each product is
    // added as product + sum, and this order sets the rounding the bit-exact test expects.
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= k; ++j) {
            const float e = S(i, j) - o.xbar[j];
            for (int l = 1; l <= j; ++l) C(l, j) = (S(i, l) - o.xbar[l]) * e + C(l, j);
        }
    for (int j = 1; j <= k; ++j)
        for (int l = 1; l <= j; ++l) {
            // Each upper entry is scaled to a correlation and then mirrored, so the full k*k
            // matrix is symmetric before inversion.
            C(l, j) = C(l, j) / (o.sd[j] * o.sd[l] * static_cast<float>(n - 1));
            C(j, l) = C(l, j);
        }
    // Dropping slot 0 gives minv a 0-based k*k matrix, which it inverts in place.
    std::vector<float> inv(o.corr.begin() + 1, o.corr.end());
    std::vector<int32_t> w1(k), w2(k);
    float det;
    minv(inv.data(), k, det, w1.data(), w2.data());
    auto I = [&](int l, int j) { return inv[(j - 1) * k + (l - 1)]; };
    float s = 0;
    for (int i = 1; i <= n; ++i) s = s + S(i, k + 1);
    const float ybar = s / static_cast<float>(n);
    float syy = 0;
    for (int i = 1; i <= n; ++i) {
        const float e = S(i, k + 1) - ybar;
        syy = e * e + syy;
    }
    const float sy = froot(syy / static_cast<float>(n - 1));
    o.ry.assign(k + 1, 0);
    for (int i = 1; i <= n; ++i) {
        const float e = S(i, k + 1) - ybar;
        for (int j = 1; j <= k; ++j) o.ry[j] = (S(i, j) - o.xbar[j]) * e + o.ry[j];
    }
    for (int j = 1; j <= k; ++j) o.ry[j] = o.ry[j] / (o.sd[j] * sy * static_cast<float>(n - 1));
    o.beta.assign(k + 1, 0);
    for (int j = 1; j <= k; ++j)
        for (int l = 1; l <= k; ++l) o.beta[j] = o.ry[l] * I(l, j) + o.beta[j];
    float rsq = 0, c = 0;
    o.b.assign(k + 1, 0);
    for (int j = 1; j <= k; ++j) {
        rsq = o.beta[j] * o.ry[j] + rsq;
        // Converts each standardized coefficient to a raw slope: b_j = (sy / sd_j) * beta_j.
        o.b[j] = (sy / o.sd[j]) * o.beta[j];
        c = o.b[j] * o.xbar[j] + c;
    }
    o.b0 = ybar - c;
    const float ssr = rsq * syy;
    const float r = froot(std::fabs(rsq));
    const float sse = syy - ssr;
    // Divides by n - k - 1, which is zero when n = k + 1.
    const float mse = sse / static_cast<float>(n - k - 1);
    o.seb.assign(k + 1, 0);
    // fabs keeps the root real when rounding makes the product slightly negative.
    for (int j = 1; j <= k; ++j) o.seb[j] = froot(std::fabs(I(j, j) / o.ssq[j] * mse));
    o.see = froot(std::fabs(mse));
    // R squared is rebuilt as the square of its root, so its last bits follow that rounding rather
    // than rsq itself.
    o.rsq = r * r;
    return o;
}

// Column j is centred near 10j with spread j + 1, plus 0.3 times the previous column. y = 3 + sum
// of (j%3 + 1) * 0.5 * x_j plus unit noise; for k = 3 the weights are 0.5, 1 and 1.5.
std::vector<float> random_table(int n, int k, unsigned seed) {
    std::mt19937 gen(seed);
    std::normal_distribution<float> g(0.0f, 1.0f);
    std::vector<float> st(static_cast<std::size_t>(n) * (k + 1));
    for (int i = 0; i < n; ++i) {
        float y = 3.0f;
        for (int j = 0; j < k; ++j) {
            // Different scales and offsets per column, mildly correlated.
            const float x = 10.0f * static_cast<float>(j) + static_cast<float>(j + 1) * g(gen) +
                            (j > 0 ? 0.3f * st[i * (k + 1) + j - 1] : 0.0f);
            st[i * (k + 1) + j] = x;
            y += static_cast<float>(j % 3 + 1) * 0.5f * x;
        }
        st[i * (k + 1) + k] = y + g(gen);
    }
    return st;
}

TEST(Tregr, SameBitsAsTheStepsInTheirStatedOrder) {
    // The sizes run from one predictor up to k = 20, and from a few rows up to a thousand.
    for (auto [n, k] : {std::pair{7, 1}, {50, 3}, {1000, 9}, {300, 20}}) {
        const std::vector<float> st = random_table(n, k, 7u + static_cast<unsigned>(k));
        Fitted r = run(st, n, k);
        Literal o = literal(st, n, k);
        SCOPED_TRACE(testing::Message() << "n=" << n << " k=" << k);
        for (int j = 0; j < k; ++j) {
            // The routine's output is 0-based and the transcription's is 1-based, hence j + 1.
            EXPECT_EQ(r.w.mean[j], o.xbar[j + 1]);
            EXPECT_EQ(r.w.sd[j], o.sd[j + 1]);
            EXPECT_EQ(r.w.ssq[j], o.ssq[j + 1]);
            EXPECT_EQ(r.w.ry[j], o.ry[j + 1]);
            EXPECT_EQ(r.w.b[j], o.b[j + 1]);
            EXPECT_EQ(r.w.seb[j], o.seb[j + 1]);
        }
        // Every entry is compared, the mirrored lower triangle included.
        for (int e = 0; e < k * k; ++e) EXPECT_EQ(r.corr_before_inverse[e], o.corr[e + 1]);
        EXPECT_EQ(r.s.b0, o.b0);
        EXPECT_EQ(r.s.see, o.see);
        EXPECT_EQ(r.s.rsq, o.rsq);
        EXPECT_EQ(r.s.df, n - k - 1);
    }
}

// Independent fit in double precision: normal equations of the centred data,
// solved by Gauss-Jordan elimination with partial pivoting.
struct DoubleFit {
    std::vector<double> b, seb;
    double b0, see, rsq;
};

DoubleFit double_fit(const std::vector<float>& st, int n, int k) {
    std::vector<double> mean(k + 1, 0.0);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j <= k; ++j) mean[j] += st[i * (k + 1) + j];
    for (double& m : mean) m /= n;
    // S the centred cross products of x; S X = [I | sxy] gives S^-1 and the slopes.
    sorv_ref::Matrix sxx(k, sorv_ref::Vector(k, 0.0)), rhs = sorv_ref::identity(k);
    double syy = 0;
    for (int p = 0; p < k; ++p) rhs[p].push_back(0.0);
    for (int i = 0; i < n; ++i) {
        const float* row = &st[i * (k + 1)];
        const double dy = row[k] - mean[k];
        syy += dy * dy;
        for (int p = 0; p < k; ++p) {
            const double dp = row[p] - mean[p];
            for (int q = 0; q < k; ++q) sxx[p][q] += dp * (row[q] - mean[q]);
            rhs[p][k] += dp * dy;
        }
    }
    // With [I | sxy] on the right, the first k columns of x are S^-1 and column k holds the
    // slopes.
    const sorv_ref::Matrix x = sorv_ref::solve(sxx, rhs);
    DoubleFit f;
    f.b.resize(k);
    f.seb.resize(k);
    double ssr = 0, c0 = 0;
    for (int p = 0; p < k; ++p) f.b[p] = x[p][k];
    for (int i = 0; i < n; ++i) {
        double fit = 0;
        for (int p = 0; p < k; ++p) fit += f.b[p] * (st[i * (k + 1) + p] - mean[p]);
        const double res = st[i * (k + 1) + k] - mean[k] - fit;
        ssr += res * res;
    }
    for (int p = 0; p < k; ++p) c0 += f.b[p] * mean[p];
    f.b0 = mean[k] - c0;
    const double mse = ssr / (n - k - 1);
    // S^-1 is unscaled here, so mse * (S^-1)_pp is already the variance of the slope, with no
    // division by ssq.
    for (int p = 0; p < k; ++p) f.seb[p] = std::sqrt(mse * x[p][p]);
    f.see = std::sqrt(mse);
    // R squared comes from the residual sum of squares, a different route from the one the float
    // code takes.
    f.rsq = 1.0 - ssr / syy;
    return f;
}

TEST(Tregr, AgreesWithDoubleLeastSquaresOnWellConditionedData) {
    for (auto [n, k] : {std::pair{30, 2}, {200, 5}, {2000, 9}}) {
        const std::vector<float> st = random_table(n, k, 99u + static_cast<unsigned>(n));
        Fitted r = run(st, n, k);
        DoubleFit d = double_fit(st, n, k);
        SCOPED_TRACE(testing::Message() << "n=" << n << " k=" << k);
        for (int j = 0; j < k; ++j) {
            // The tolerance is relative, with an absolute floor for slopes near zero.
            EXPECT_NEAR(r.w.b[j], d.b[j], 2e-4 * std::abs(d.b[j]) + 1e-5);
            EXPECT_NEAR(r.w.seb[j], d.seb[j], 1e-2 * d.seb[j]);
        }
        EXPECT_NEAR(r.s.b0, d.b0, 1e-3 * (std::abs(d.b0) + 1.0));
        EXPECT_NEAR(r.s.rsq, d.rsq, 1e-4);
        EXPECT_NEAR(r.s.see, d.see, 1e-2 * d.see);
    }
}

TEST(Tregr, InterceptAloneWhenThereAreNoVariables) {
    // k = 0: the intercept is the mean of y, R squared 0, df n - 1, and the
    // standard error of estimate the standard deviation of y.
    const std::vector<float> stack = {1, 2, 3, 6};
    // ybar = (1 + 2 + 3 + 6) / 4 = 3 and Syy = 4 + 1 + 0 + 9 = 14, so see = sqrt(14 / 3).
    Fitted r = run(stack, 4, 0);
    EXPECT_EQ(r.s.b0, 3.0f);
    EXPECT_EQ(r.s.rsq, 0.0f);
    EXPECT_EQ(r.s.df, 3);
    EXPECT_FLOAT_EQ(r.s.see, std::sqrt(14.0f / 3.0f));
}

TEST(Tregr, PerfectRelationAndUnguardedDivisions) {
    // y = 2 + 3 x1 - x2 exactly: R squared 1, standard errors near 0.
    std::vector<float> st;
    for (int i = 0; i < 12; ++i) {
        // x2 = 7i mod 5 cycles through 0, 2, 4, 1, 3, so it is not collinear with x1.
        const float x1 = static_cast<float>(i), x2 = static_cast<float>((i * 7) % 5);
        st.insert(st.end(), {x1, x2, 2.0f + 3.0f * x1 - x2});
    }
    Fitted r = run(st, 12, 2);
    EXPECT_NEAR(r.s.rsq, 1.0f, 1e-5);
    EXPECT_NEAR(r.w.b[0], 3.0f, 1e-4);
    EXPECT_NEAR(r.w.b[1], -1.0f, 1e-4);
    EXPECT_NEAR(r.s.b0, 2.0f, 1e-3);
    EXPECT_LT(r.w.seb[0], 1e-3f);
    EXPECT_LT(r.s.see, 1e-2f);

    // n = k + 1: zero degrees of freedom, mse divides by zero.
    Fitted z = run({1, 1, 2, 3}, 2, 1);
    EXPECT_EQ(z.s.df, 0);
    EXPECT_FALSE(std::isfinite(z.s.see));
    // n = 1: every standard deviation divides by zero.
    Fitted one = run({1, 1}, 1, 1);
    EXPECT_TRUE(std::isnan(one.w.sd[0]));
    EXPECT_TRUE(std::isnan(one.w.b[0]));
}

}  // namespace
