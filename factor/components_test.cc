#include "components.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "cross_products.h"
#include "moments.h"

namespace {

// Moments, components and coefficients of a table given one observation a
// vector, as the program computes them.
struct Analysis {
    std::size_t m = 0;
    std::vector<float> mean, sd, eigenvalues, v, w, c;
};

Analysis analyse(const std::vector<std::vector<float>>& observations) {
    Analysis a;
    const std::size_t n = observations.size();
    const std::size_t m = a.m = observations[0].size();
    std::vector<float> x;
    for (const auto& o : observations) x.insert(x.end(), o.begin(), o.end());
    std::vector<float> ss(m), r(m * (m + 1) / 2), dev(kCrossBlock * m);
    a.mean.resize(m);
    a.sd.resize(m);
    factor_moments(x.data(), n, m, a.mean.data(), a.sd.data(), ss.data(), r.data(), dev.data());
    a.eigenvalues.resize(m);
    a.v.resize(m * m);
    principal_components(r.data(), a.v.data(), m, a.eigenvalues.data());
    a.w.resize(m * m);
    for (std::size_t k = 0; k < m; ++k)
        a.c.push_back(component_coefficients(a.v.data() + k * m, a.eigenvalues[k], a.mean.data(), a.sd.data(),
                                             m, a.w.data() + k * m));
    return a;
}

// Two variables of correlation rho = 0.8315218 (1, 2, 3, 4 against 1, 3, 2, 5;
// see moments_test.cc): eigenvalues 1 + rho and 1 - rho, the first eigenvector
// (0.7071068, 0.7071068), the second of the same magnitudes and opposite signs.
// First component by hand: w = 0.7071068 / (sqrt(1.8315218) * sd), with sd
// 1.2909944 and 1.7078251, that is 0.4047199 and 0.3059395, and the intercept
// -(0.4047199 * 2.5 + 0.3059395 * 2.75) = -1.8531334.
TEST(FactorComponents, TwoVariablesByHand) {
    const Analysis a = analyse({{1, 1}, {2, 3}, {3, 2}, {4, 5}});
    EXPECT_NEAR(a.eigenvalues[0], 1.8315218f, 2e-6f);
    EXPECT_NEAR(a.eigenvalues[1], 0.1684782f, 2e-6f);
    EXPECT_NEAR(a.v[0], 0.7071068f, 1e-6f);
    EXPECT_NEAR(a.v[1], 0.7071068f, 1e-6f);
    EXPECT_NEAR(std::fabs(a.v[2]), 0.7071068f, 1e-6f);
    EXPECT_NEAR(a.v[3], -a.v[2], 1e-6f);
    EXPECT_NEAR(a.w[0], 0.4047199f, 1e-6f);
    EXPECT_NEAR(a.w[1], 0.3059395f, 1e-6f);
    EXPECT_NEAR(a.c[0], -1.8531334f, 4e-6f);
}

// What the coefficients are for: the score intercept + w . x of the
// observations on each component, taken here in double precision, has mean 0
// and variance 1, and the scores of two components are uncorrelated.
TEST(FactorComponents, ScoresAreStandardisedAndUncorrelated) {
    const std::size_t n = 60, m = 5;
    std::mt19937 gen(11);
    std::normal_distribution<double> z(0.0, 1.0);
    std::vector<std::vector<float>> obs(n, std::vector<float>(m));
    for (auto& o : obs) {
        const double f1 = z(gen), f2 = z(gen);
        for (std::size_t j = 0; j < m; ++j)
            o[j] = static_cast<float>(20.0 * j + (2.0 + j) * (f1 + (j % 2 ? f2 : -0.5 * f2) + 0.7 * z(gen)));
    }
    const Analysis a = analyse(obs);

    std::vector<std::vector<double>> score(m, std::vector<double>(n));
    for (std::size_t k = 0; k < m; ++k)
        for (std::size_t i = 0; i < n; ++i) {
            double s = a.c[k];
            for (std::size_t j = 0; j < m; ++j) s += static_cast<double>(a.w[k * m + j]) * obs[i][j];
            score[k][i] = s;
        }
    for (std::size_t k = 0; k < m; ++k) {
        for (std::size_t l = 0; l <= k; ++l) {
            double mk = 0.0, ml = 0.0, cov = 0.0;
            for (std::size_t i = 0; i < n; ++i) {
                mk += score[k][i] / n;
                ml += score[l][i] / n;
            }
            for (std::size_t i = 0; i < n; ++i) cov += (score[k][i] - mk) * (score[l][i] - ml) / (n - 1);
            if (l == k) {
                EXPECT_NEAR(mk, 0.0, 1e-4) << k;
                EXPECT_NEAR(cov, 1.0, 1e-4) << k;
            } else {
                EXPECT_NEAR(cov, 0.0, 1e-4) << k << "," << l;
            }
        }
    }
}

}  // namespace
