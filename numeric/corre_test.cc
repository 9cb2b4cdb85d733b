#include "corre.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

struct Moments {
    std::vector<float> means, stds, rx, r, dsum, dev, tmean;
};

// Runs corre on data given as one vector per variable.
Moments run(const std::vector<std::vector<float>>& vars) {
    const int m = static_cast<int>(vars.size());
    const int n = m > 0 ? static_cast<int>(vars[0].size()) : 0;
    std::vector<float> x;
    for (const auto& v : vars) x.insert(x.end(), v.begin(), v.end());
    // Outputs start as garbage so that anything not written shows up.
    const float junk = -777.0f;
    Moments mo{std::vector<float>(m, junk), std::vector<float>(m, junk),
               std::vector<float>(static_cast<std::size_t>(m) * m, junk),
               std::vector<float>(static_cast<std::size_t>(m) * (m + 1) / 2, junk),
               std::vector<float>(m, junk), std::vector<float>(m, junk), std::vector<float>(m, junk)};
    corre(n, m, kCorreInMemory, x.data(), mo.means.data(), mo.stds.data(), mo.rx.data(), mo.r.data(),
          mo.dsum.data(), mo.dev.data(), mo.tmean.data());
    return mo;
}

// Correlation (i, j), 0-based, from packed storage.
float corr(const Moments& mo, int i, int j) {
    if (i > j) std::swap(i, j);
    return mo.r[i + j * (j + 1) / 2];
}

TEST(Corre, OneToThree) {
    Moments mo = run({{1.0f, 2.0f, 3.0f}});
    EXPECT_EQ(mo.means[0], 2.0f);
    EXPECT_EQ(mo.tmean[0], 2.0f);
    EXPECT_EQ(mo.rx[0], 2.0f);
    EXPECT_EQ(mo.dsum[0], 2.0f);
    EXPECT_EQ(mo.stds[0], 1.0f);
    // Divided by the product of two rounded roots of 2: 1 up to the last place.
    EXPECT_FLOAT_EQ(mo.r[0], 1.0f);
}

TEST(Corre, ConstantVariableHasZeroSpreadAndZeroCorrelations) {
    Moments mo = run({{1.0f, 4.0f, 2.0f, 7.0f}, {5.0f, 5.0f, 5.0f, 5.0f}, {2.0f, 1.0f, 0.0f, 3.0f}});
    EXPECT_EQ(mo.means[1], 5.0f);
    EXPECT_EQ(mo.stds[1], 0.0f);
    EXPECT_EQ(mo.dsum[1], 0.0f);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(corr(mo, 1, k), 0.0f) << k;
        EXPECT_EQ(mo.rx[1 * 3 + k], 0.0f) << k;
    }
    // The other two are untouched by it: 1,4,2,7 against 2,1,0,3 by hand:
    // deviations (-2.5, .5, -1.5, 3.5) and (.5, -.5, -1.5, 1.5), sums of squares 21 and 5,
    // cross-product 6, correlation 6 / sqrt(105).
    EXPECT_EQ(mo.rx[0], 21.0f);
    EXPECT_EQ(mo.rx[2 * 3 + 2], 5.0f);
    EXPECT_EQ(mo.rx[2 * 3 + 0], 6.0f);
    EXPECT_NEAR(corr(mo, 0, 2), 6.0 / std::sqrt(105.0), 1e-6);
    EXPECT_NEAR(mo.stds[0], std::sqrt(7.0), 1e-6);
}

TEST(Corre, IdenticalAndNegatedVariables) {
    const std::vector<float> a{0.3f, 1.7f, -2.2f, 4.1f, 0.9f, 3.3f};
    std::vector<float> neg;
    for (float v : a) neg.push_back(-v);
    Moments mo = run({a, a, neg});
    EXPECT_FLOAT_EQ(corr(mo, 0, 1), 1.0f);
    EXPECT_FLOAT_EQ(corr(mo, 0, 2), -1.0f);
    EXPECT_FLOAT_EQ(corr(mo, 1, 2), -1.0f);
    // The diagonal is computed like the rest, not set to 1.
    for (int j = 0; j < 3; ++j) EXPECT_FLOAT_EQ(corr(mo, j, j), 1.0f);
}

TEST(Corre, OneObservation) {
    Moments mo = run({{2.5f}, {-1.0f}});
    EXPECT_EQ(mo.means[0], 2.5f);
    EXPECT_EQ(mo.means[1], -1.0f);
    for (float v : mo.r) EXPECT_EQ(v, 0.0f);
    for (float v : mo.rx) EXPECT_EQ(v, 0.0f);
    for (float v : mo.dsum) EXPECT_EQ(v, 0.0f);
    for (float v : mo.stds) EXPECT_TRUE(std::isnan(v));
}

TEST(Corre, NoVariablesOrNegativeCountsTouchNothing) {
    float sentinel = 3.0f;
    corre(5, 0, kCorreInMemory, nullptr, &sentinel, &sentinel, &sentinel, &sentinel, &sentinel, &sentinel,
          &sentinel);
    corre(5, -2, kCorreInMemory, nullptr, &sentinel, &sentinel, &sentinel, &sentinel, &sentinel, &sentinel,
          &sentinel);
    EXPECT_EQ(sentinel, 3.0f);
}

// Random correlated data with a large common offset (so the working means are
// inexact) against a straightforward double-precision computation.
TEST(Corre, AgreesWithDoublePrecision) {
    const int n = 500, m = 6;
    std::mt19937 gen(17);
    std::normal_distribution<float> z(0.0f, 1.0f);
    std::vector<std::vector<float>> vars(m, std::vector<float>(n));
    for (int i = 0; i < n; ++i) {
        const float common = z(gen);
        for (int j = 0; j < m; ++j) vars[j][i] = 1000.0f + 10.0f * j + common * (j + 1) * 0.5f + z(gen);
    }
    Moments mo = run(vars);

    std::vector<double> mean(m, 0.0);
    for (int j = 0; j < m; ++j) {
        for (float v : vars[j]) mean[j] += v;
        mean[j] /= n;
    }
    std::vector<double> cp(m * m, 0.0);
    for (int j = 0; j < m; ++j)
        for (int k = 0; k < m; ++k)
            for (int i = 0; i < n; ++i) cp[j * m + k] += (vars[j][i] - mean[j]) * (vars[k][i] - mean[k]);

    for (int j = 0; j < m; ++j) {
        EXPECT_NEAR(mo.means[j], mean[j], 1e-4 * std::fabs(mean[j]));
        EXPECT_EQ(mo.tmean[j], mo.means[j]);
        EXPECT_NEAR(mo.stds[j], std::sqrt(cp[j * m + j] / (n - 1)), 2e-3 * std::sqrt(cp[j * m + j] / (n - 1)));
        EXPECT_EQ(mo.dsum[j], mo.rx[j * m + j]);
        for (int k = 0; k < m; ++k) {
            EXPECT_EQ(mo.rx[j * m + k], mo.rx[k * m + j]);
            EXPECT_NEAR(mo.rx[j * m + k], cp[j * m + k], 2e-3 * std::sqrt(cp[j * m + j] * cp[k * m + k]));
            EXPECT_NEAR(corr(mo, j, k), cp[j * m + k] / std::sqrt(cp[j * m + j] * cp[k * m + k]), 2e-3);
        }
    }
}

// The order of every single-precision operation is part of the result: a
// literal transcription with two-dimensional indexing, one observation at a
// time, must agree to the bit (sizes below, at and above the blocks of
// observations corre works in, and with ragged ends).
TEST(Corre, BitForBitWithLiteralTranscription) {
    for (const auto& [n, m] : {std::pair{37, 4}, std::pair{50, 13}, std::pair{3, 9}, std::pair{16, 8}}) {
        SCOPED_TRACE(testing::Message() << "n=" << n << " m=" << m);
        std::mt19937 gen(5 + n);
        std::uniform_real_distribution<float> u(-3.0f, 50.0f);
        std::vector<std::vector<float>> vars(m, std::vector<float>(n));
        for (auto& v : vars)
            for (float& e : v) e = u(gen);
        Moments mo = run(vars);

        const float fn = static_cast<float>(n);
        std::vector<float> tmean(m, 0.0f), means(m), dsum(m, 0.0f), dev(m), sd(m);
        std::vector<std::vector<float>> rr(m, std::vector<float>(m, 0.0f));
        for (int j = 0; j < m; ++j) {
            for (int i = 0; i < n; ++i) tmean[j] = tmean[j] + vars[j][i];
            means[j] = tmean[j];
            tmean[j] = tmean[j] / fn;
        }
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < m; ++j) {
                dev[j] = vars[j][i] - tmean[j];
                dsum[j] = dsum[j] + dev[j];
            }
            for (int j = 0; j < m; ++j)
                for (int k = 0; k <= j; ++k) rr[k][j] = dev[j] * dev[k] + rr[k][j];
        }
        for (int j = 0; j < m; ++j) {
            means[j] = means[j] / fn;
            for (int k = 0; k <= j; ++k) {
                const float prod = dsum[j] * dsum[k];
                rr[k][j] = rr[k][j] - prod / fn;
            }
        }
        for (int j = 0; j < m; ++j) sd[j] = static_cast<float>(std::sqrt(static_cast<double>(std::fabs(rr[j][j]))));
        const float root = static_cast<float>(std::sqrt(static_cast<double>(fn - 1.0f)));
        for (int j = 0; j < m; ++j) {
            EXPECT_EQ(mo.means[j], means[j]);
            EXPECT_EQ(mo.stds[j], sd[j] / root);
            EXPECT_EQ(mo.dev[j], dev[j]);  // the work vector ends with the last observation's deviations
            for (int k = j; k < m; ++k) {
                EXPECT_EQ(mo.rx[j * m + k], rr[j][k]);
                const float d = sd[j] * sd[k];
                EXPECT_EQ(corr(mo, j, k), rr[j][k] / d);
            }
        }
    }
}

// Values near 10000.7 with a spread of about 0.01: the column sums lose the
// low bits, so the working means miss the means by several times the spread
// and the sums of deviations from them are far from zero. Only the
// correction by those sums (subtracted, product over n) brings the
// cross-products and correlations back to the double-precision ones; with
// it added instead, the standard deviations grow fivefold and every correlation
// comes out near +-1.
TEST(Corre, CorrectionForInexactWorkingMeans) {
    const int n = 2000, m = 3;
    std::mt19937 gen(41);
    auto u = [&] { return static_cast<double>(gen()) / 4294967296.0 - 0.5; };  // uniform in [-0.5, 0.5)
    std::vector<std::vector<float>> vars(m, std::vector<float>(n));
    for (int i = 0; i < n; ++i) {
        const double common = u();
        vars[0][i] = static_cast<float>(10000.7 + 0.02 * (common + 0.5 * u()));
        vars[1][i] = static_cast<float>(10000.7 + 0.02 * (0.3 * common + u()));
        vars[2][i] = static_cast<float>(-10000.7 + 0.02 * (-common + 0.2 * u()));
    }
    Moments mo = run(vars);

    std::vector<double> mean(m, 0.0), cp(m * m, 0.0);
    for (int j = 0; j < m; ++j) {
        for (float v : vars[j]) mean[j] += v;
        mean[j] /= n;
    }
    for (int j = 0; j < m; ++j)
        for (int k = 0; k < m; ++k)
            for (int i = 0; i < n; ++i) cp[j * m + k] += (vars[j][i] - mean[j]) * (vars[k][i] - mean[k]);
    for (int j = 0; j < m; ++j) {
        for (int k = 0; k < m; ++k) {
            const double scale = std::sqrt(cp[j * m + j] * cp[k * m + k]);
            EXPECT_NEAR(mo.rx[j * m + k], cp[j * m + k], 1e-5 * scale) << j << "," << k;
            EXPECT_NEAR(corr(mo, j, k), cp[j * m + k] / scale, 1e-5) << j << "," << k;
        }
        EXPECT_NEAR(mo.stds[j], std::sqrt(cp[j * m + j] / (n - 1)), 1e-5 * std::sqrt(cp[j * m + j] / (n - 1)));
    }
}

}  // namespace
