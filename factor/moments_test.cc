#include "moments.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "cross_products.h"

namespace {

struct Moments {
    std::vector<float> mean, sd, ss, r;
};

// Runs factor_moments on observations given one vector each; every output
// starts as junk, so an entry left unwritten shows.
Moments run(const std::vector<std::vector<float>>& observations) {
    const std::size_t n = observations.size(), m = n > 0 ? observations[0].size() : 0;
    std::vector<float> x;
    for (const auto& o : observations) x.insert(x.end(), o.begin(), o.end());
    const float junk = -777.0f;
    Moments mo{std::vector<float>(m, junk), std::vector<float>(m, junk), std::vector<float>(m, junk),
               std::vector<float>(m * (m + 1) / 2, junk)};
    std::vector<float> dev(kCrossBlock * m, junk);
    factor_moments(x.data(), n, m, mo.mean.data(), mo.sd.data(), mo.ss.data(), mo.r.data(), dev.data());
    return mo;
}

// Correlation of variables i and j (from 0) in packed storage.
float corr(const Moments& mo, std::size_t i, std::size_t j) {
    if (i > j) std::swap(i, j);
    return mo.r[j * (j + 1) / 2 + i];
}

// By hand: 1, 2, 3, 4 and 1, 3, 2, 5 have means 2.5 and 2.75, deviations
// (-1.5, -.5, .5, 1.5) and (-1.75, .25, -.75, 2.25), sums of squares 5 and
// 8.75, cross-product 5.5; standard deviations sqrt(5/3) = 1.2909944 and
// sqrt(8.75/3) = 1.7078251; correlation 5.5 / sqrt(5 * 8.75) = 0.8315218.
TEST(FactorMoments, SmallTableByHand) {
    const Moments mo = run({{1, 1}, {2, 3}, {3, 2}, {4, 5}});
    EXPECT_EQ(mo.mean, (std::vector<float>{2.5f, 2.75f}));
    EXPECT_EQ(mo.ss, (std::vector<float>{5.0f, 8.75f}));
    EXPECT_NEAR(mo.sd[0], 1.2909944f, 1e-6f);
    EXPECT_NEAR(mo.sd[1], 1.7078251f, 1e-6f);
    EXPECT_NEAR(corr(mo, 0, 1), 0.8315218f, 1e-6f);
    // The diagonal is computed like the rest: 1 up to rounding.
    EXPECT_NEAR(corr(mo, 0, 0), 1.0f, 1e-6f);
    EXPECT_NEAR(corr(mo, 1, 1), 1.0f, 1e-6f);
}

// Against the same statistics taken in double precision, on 37 observations
// (four whole passes of the cross-products and a partial one) of 6 correlated
// variables with different means and spreads.
TEST(FactorMoments, AgreesWithDoublePrecision) {
    const std::size_t n = 37, m = 6;
    std::mt19937 gen(3);
    std::normal_distribution<double> z(0.0, 1.0);
    std::vector<std::vector<float>> obs(n, std::vector<float>(m));
    for (auto& o : obs) {
        const double common = z(gen);
        for (std::size_t j = 0; j < m; ++j)
            o[j] = static_cast<float>(50.0 * j + (1.0 + j) * (common * 0.3 * j + z(gen)));
    }
    const Moments mo = run(obs);

    std::vector<double> mean(m, 0.0), ss(m, 0.0);
    for (const auto& o : obs)
        for (std::size_t j = 0; j < m; ++j) mean[j] += o[j];
    for (double& v : mean) v /= n;
    for (const auto& o : obs)
        for (std::size_t j = 0; j < m; ++j) ss[j] += (o[j] - mean[j]) * (o[j] - mean[j]);
    for (std::size_t a = 0; a < m; ++a) {
        EXPECT_NEAR(mo.mean[a], mean[a], 1e-6 * std::fabs(mean[a]) + 1e-6) << a;
        EXPECT_NEAR(mo.ss[a], ss[a], 1e-5 * ss[a]) << a;
        EXPECT_NEAR(mo.sd[a], std::sqrt(ss[a] / (n - 1)), 1e-5 * std::sqrt(ss[a] / (n - 1))) << a;
        for (std::size_t b = 0; b <= a; ++b) {
            double cross = 0.0;
            for (const auto& o : obs) cross += (o[a] - mean[a]) * (o[b] - mean[b]);
            EXPECT_NEAR(corr(mo, b, a), cross / std::sqrt(ss[a] * ss[b]), 2e-5) << b << "," << a;
        }
    }
}

// Nothing is guarded: a constant variable (exact mean, every deviation 0)
// has standard deviation 0 and its correlations are 0 / 0; one observation
// makes the divisor n - 1 zero for every statistic but the mean.
TEST(FactorMoments, DegenerateDataGiveNotANumbers) {
    const Moments constant = run({{1, 3}, {4, 3}, {2, 3}});
    EXPECT_EQ(constant.sd[1], 0.0f);
    EXPECT_TRUE(std::isnan(corr(constant, 0, 1)));
    EXPECT_TRUE(std::isnan(corr(constant, 1, 1)));
    EXPECT_NEAR(corr(constant, 0, 0), 1.0f, 1e-6f);

    const Moments single = run({{2, -5}});
    EXPECT_EQ(single.mean, (std::vector<float>{2.0f, -5.0f}));
    for (float v : single.sd) EXPECT_TRUE(std::isnan(v));
    for (float v : single.r) EXPECT_TRUE(std::isnan(v));
}

}  // namespace
