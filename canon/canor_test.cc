/*
 * Tests canor against closed forms and against an independent computation. The run helper fills
 * every output with a junk value, so each test can tell which outputs canor wrote. The cases cover
 * one variable per side exactly, perfect correlation, uncorrelated sets and a singular left block.
 * A last case uses random data, where a reference built in double precision from the centred data
 * (Gram-Schmidt bases, then an eigen-decomposition) gives the canonical correlations and weight
 * directions to compare against.
 */
#include "canor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "reference_linalg.h"

namespace {

// Sentinel written to every float output before the call: an output still equal to it afterwards
// was not written by canor.
constexpr float kJunk = -777.0f;

// Outputs of one canor call with its result flags; df is integral, so run fills it with -1 instead
// of kJunk.
struct Canon {
    std::vector<float> roots, wilks, cancorr, chi2, rcoef, lcoef;
    std::vector<int32_t> df;
    CanorResult res;
};

// Runs canor on a packed correlation matrix; outputs start as junk so that
// anything left unwritten shows.
Canon run(int n, int p, int q, const std::vector<float>& packed) {
    const int t = p + q;
    // Sizes follow canor.h: q values per root output, rcoef q x q, lcoef p x q, each filled with
    // the sentinel.
    Canon c{std::vector<float>(q, kJunk), std::vector<float>(q, kJunk), std::vector<float>(q, kJunk),
            std::vector<float>(q, kJunk), std::vector<float>(static_cast<std::size_t>(q) * q, kJunk),
            std::vector<float>(static_cast<std::size_t>(p) * q, kJunk), std::vector<int32_t>(q, -1), {}};
    // The header requires max(t*t, p*q + 2*q*q) work reals, e.g. p=4, q=3 gives max(49, 12+18) =
    // 49.
    std::vector<float> work(std::max(t * t, p * q + 2 * q * q), kJunk);
    std::vector<int32_t> pivots(2 * p);
    c.res = canor(n, p, q, packed.data(), c.roots.data(), c.wilks.data(), c.cancorr.data(), c.chi2.data(),
                  c.df.data(), c.rcoef.data(), c.lcoef.data(), work.data(), pivots.data());
    return c;
}

// With one variable per side the only root is rho^2, Wilks 1-rho^2 and chi-square
// -(n-1.5)*ln(1-rho^2), where n-1.5 is n-(p+q+1)/2; e.g. rho=0.6, n=25: Wilks 0.64, chi-square
// 23.5*0.4463 = 10.49.
TEST(Canor, OneVariableEachInClosedForm) {
    for (float rho : {0.6f, -0.35f, 0.999f, -0.05f}) {
        for (int n : {3, 25, 1000}) {
            Canon c = run(n, 1, 1, {1.0f, rho, 1.0f});
            SCOPED_TRACE(testing::Message() << "rho=" << rho << " n=" << n);
            ASSERT_FALSE(c.res.singular);
            ASSERT_EQ(c.res.delivered, 1);
            const double r2 = static_cast<double>(rho) * rho;
            EXPECT_FLOAT_EQ(c.roots[0], static_cast<float>(r2));
            EXPECT_FLOAT_EQ(c.cancorr[0], std::fabs(rho));
            // 1 - rho^2 is formed in single precision: a few units of the last place of 1.
            EXPECT_NEAR(c.wilks[0], 1.0 - r2, 3e-7);
            // Tolerance: the float error of 1-rho^2 (about 3e-7) grows by 1/(1-rho^2) through the
            // log, plus a relative 1e-6 on the log, all times n-1.5.
            EXPECT_NEAR(c.chi2[0], -(n - 1.5) * std::log(1.0 - r2),
                        (n - 1.5) * (3e-7 / (1.0 - r2) + 1e-6 * std::fabs(std::log(1.0 - r2))));
            EXPECT_EQ(c.df[0], 1);
            EXPECT_FLOAT_EQ(c.rcoef[0], 1.0f);
            // The left weight takes the sign of rho, so the two variates correlate positively.
            EXPECT_FLOAT_EQ(c.lcoef[0], rho > 0 ? 1.0f : -1.0f);
        }
    }
}

// rho = 1 gives root exactly 1 and Wilks exactly 0, so the log is -inf and the chi-square +inf.
TEST(Canor, PerfectCorrelationZeroWilksInfiniteChiSquare) {
    Canon c = run(10, 1, 1, {1.0f, 1.0f, 1.0f});
    ASSERT_EQ(c.res.delivered, 1);
    EXPECT_EQ(c.roots[0], 1.0f);
    EXPECT_EQ(c.wilks[0], 0.0f);
    EXPECT_TRUE(std::isinf(c.chi2[0]) && c.chi2[0] > 0);
}

// Packed order is r00, r01, r11, r02, r12, r22, r03, r13, r23, r33: r01 = 0.3 inside the left set,
// r23 = -0.2 inside the right set, every cross entry 0, so both roots are 0.
TEST(Canor, UncorrelatedSetsDeliverNothing) {
    // Left block 2 x 2, right block 2 x 2, no correlation between the sets.
    const std::vector<float> packed{1.0f, 0.3f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, -0.2f, 1.0f};
    Canon c = run(50, 2, 2, packed);
    EXPECT_FALSE(c.res.singular);
    EXPECT_EQ(c.res.delivered, 0);
    // Roots are written even when none is delivered; the per-root statistics below are not.
    EXPECT_EQ(c.roots, (std::vector<float>{0.0f, 0.0f}));
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(c.wilks[k], kJunk);
        EXPECT_EQ(c.cancorr[k], kJunk);
        EXPECT_EQ(c.chi2[k], kJunk);
        EXPECT_EQ(c.df[k], -1);
    }
}

// Packed r00, r01, r11, r02, r12, r22 with r01 = 1 makes the left block [[1,1],[1,1]], whose
// determinant is 0.
TEST(Canor, SingularLeftBlockIsReportedAndNoResultWritten) {
    // Two identical left-hand variables.
    const std::vector<float> packed{1.0f, 1.0f, 1.0f, 0.5f, 0.5f, 1.0f};
    Canon c = run(20, 2, 1, packed);
    EXPECT_TRUE(c.res.singular);
    EXPECT_EQ(c.res.delivered, 0);
    EXPECT_EQ(c.roots[0], kJunk);
    EXPECT_EQ(c.cancorr[0], kJunk);
    EXPECT_EQ(c.wilks[0], kJunk);
    EXPECT_EQ(c.chi2[0], kJunk);
    EXPECT_EQ(c.df[0], -1);
}

// Independent reference from the data themselves: orthonormal bases Q1, Q2 of
// the centred left and right data (modified Gram-Schmidt, X = Q1 R1), the
// singular values of M = Q1^T Q2 (M^T M = V S^2 V^T by cyclic Jacobi, and
// M V = U S) are the canonical correlations, and R1^-1 u, R2^-1 v the raw
// weights.
struct Reference {
    // Canonical correlations largest first; left[k] and right[k] are the unit-length weight
    // directions of variate k.
    std::vector<double> rho;
    std::vector<std::vector<double>> left, right;  // directions in standardised units, unit length
};

using Cols = std::vector<std::vector<double>>;

// Each column j has its projection on every earlier, already normalised column removed, one at a
// time from the updated column; the projections and final length go to rmat[i][j], so rmat is R of
// X = Q R stored as [row][column].
Cols gram_schmidt(Cols a, Cols& rmat) {
    const std::size_t k = a.size();
    rmat.assign(k, std::vector<double>(k, 0.0));
    for (std::size_t j = 0; j < k; ++j) {
        for (std::size_t i = 0; i < j; ++i) {
            double d = 0.0;
            for (std::size_t r = 0; r < a[j].size(); ++r) d += a[i][r] * a[j][r];
            rmat[i][j] = d;
            for (std::size_t r = 0; r < a[j].size(); ++r) a[j][r] -= d * a[i][r];
        }
        double len = 0.0;
        for (double e : a[j]) len += e * e;
        len = std::sqrt(len);
        rmat[j][j] = len;
        for (double& e : a[j]) e /= len;
    }
    return a;
}

// Solves R w = z for upper triangular R.
std::vector<double> back_solve(const std::vector<std::vector<double>>& r, std::vector<double> z) {
    // Back substitution from the last row up; each step divides by the diagonal entry r[i][i].
    for (int i = static_cast<int>(z.size()) - 1; i >= 0; --i) {
        for (std::size_t j = i + 1; j < z.size(); ++j) z[i] -= r[i][j] * z[j];
        z[i] /= r[i][i];
    }
    return z;
}

std::vector<double> unit(std::vector<double> v) {
    double len = 0.0;
    for (double e : v) len += e * e;
    for (double& e : v) e /= std::sqrt(len);
    return v;
}

Reference reference(const Cols& xc, const Cols& yc) {
    const std::size_t p = xc.size(), q = yc.size(), n = xc[0].size();
    Cols r1, r2;
    const Cols q1 = gram_schmidt(xc, r1), q2 = gram_schmidt(yc, r2);
    // m[j][i] is column i of Q1 dotted with column j of Q2, so m holds the q columns of M, each of
    // length p.
    Cols m(q, std::vector<double>(p, 0.0));  // columns of M = Q1^T Q2
    for (std::size_t j = 0; j < q; ++j)
        for (std::size_t i = 0; i < p; ++i)
            for (std::size_t r = 0; r < n; ++r) m[j][i] += q1[i][r] * q2[j][r];
    // Columns of M: M^T M is symmetric, its eigenvectors the columns of V; then
    // the columns of M V have lengths S.
    Cols mtm(q, std::vector<double>(q, 0.0));
    for (std::size_t a = 0; a < q; ++a)
        for (std::size_t b = 0; b < q; ++b)
            for (std::size_t i = 0; i < p; ++i) mtm[a][b] += m[a][i] * m[b][i];
    // symmetric_eigen comes from reference_linalg.h; the code below indexes its vectors as
    // v[j][b], component b of eigenvector j.
    const Cols v = sorv_ref::symmetric_eigen(mtm).vectors;
    Cols mv(q, std::vector<double>(p, 0.0));
    // mv[j] = sum over b of v[j][b] * m[b], the column M v_j, whose length is the singular value
    // sigma_j.
    for (std::size_t j = 0; j < q; ++j)
        for (std::size_t b = 0; b < q; ++b)
            for (std::size_t i = 0; i < p; ++i) mv[j][i] += m[b][i] * v[j][b];
    m = mv;
    std::vector<std::size_t> order(q);
    std::vector<double> sigma(q);
    for (std::size_t j = 0; j < q; ++j) {
        double len = 0.0;
        for (double e : m[j]) len += e * e;
        sigma[j] = std::sqrt(len);
        order[j] = j;
    }
    // Largest first, matching the order of canor's roots.
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return sigma[a] > sigma[b]; });
    Reference ref;
    for (std::size_t j : order) {
        ref.rho.push_back(sigma[j]);
        // Raw weights on the centred data, then scaled to standardised units.
        std::vector<double> b = back_solve(r2, v[j]);
        for (std::size_t i = 0; i < q; ++i) b[i] *= r2[i][i] == 0 ? 0 : std::sqrt([&] {
            double s = 0.0;
            for (double e : yc[i]) s += e * e;
            return s;
        }());
        ref.right.push_back(unit(b));
        std::vector<double> u(p, 0.0);
        // Column j of M V is sigma_j u_j; the factor sigma_j is removed later by unit().
        for (std::size_t i = 0; i < p; ++i) u[i] = m[j][i];
        std::vector<double> a = back_solve(r1, u);
        for (std::size_t i = 0; i < p; ++i) {
            double s = 0.0;
            for (double e : xc[i]) s += e * e;
            a[i] *= std::sqrt(s);
        }
        ref.left.push_back(unit(a));
    }
    return ref;
}

TEST(Canor, AgreesWithIndependentComputationOnRandomData) {
    struct Case {
        int p, q, n;
    };
    // The cases include q > p (3, 5), where only p roots are nonzero, and q = 1.
    for (const Case cs : {Case{4, 3, 300}, Case{2, 2, 80}, Case{3, 5, 200}, Case{6, 1, 120}}) {
        SCOPED_TRACE(testing::Message() << "p=" << cs.p << " q=" << cs.q);
        const int p = cs.p, q = cs.q, n = cs.n, t = p + q;
        // The seed depends on p and q, so each case gets fixed but different data.
        std::mt19937 gen(1234 + p * 10 + q);
        std::normal_distribution<double> z(0.0, 1.0);
        Cols data(t, std::vector<double>(n));
        for (int i = 0; i < n; ++i) {
            const double f1 = z(gen), f2 = z(gen);
            // Two shared factors f1 and f2 with loadings that depend on the column, plus
            // independent noise; the 3*j offset gives nonzero means, which the centring below
            // removes.
            for (int j = 0; j < t; ++j) data[j][i] = 3.0 * j + (j % 3) * f1 + 0.7 * ((j + 1) % 2) * f2 + z(gen);
        }
        for (auto& col : data) {  // centre
            double mean = 0.0;
            for (double e : col) mean += e;
            mean /= n;
            for (double& e : col) e -= mean;
        }
        std::vector<double> corr(t * t);
        for (int i = 0; i < t; ++i)
            for (int j = 0; j < t; ++j) {
                double s = 0.0, si = 0.0, sj = 0.0;
                for (int r = 0; r < n; ++r) {
                    s += data[i][r] * data[j][r];
                    si += data[i][r] * data[i][r];
                    sj += data[j][r] * data[j][r];
                }
                corr[i * t + j] = s / std::sqrt(si * sj);
            }
        std::vector<float> packed;
        // Upper triangle column by column: entry (i, j) with i <= j lands at j*(j+1)/2 + i, e.g.
        // t=3 gives r00, r01, r11, r02, r12, r22.
        for (int j = 0; j < t; ++j)
            for (int i = 0; i <= j; ++i) packed.push_back(static_cast<float>(corr[i * t + j]));

        Canon c = run(n, p, q, packed);
        const Reference ref = reference(Cols(data.begin(), data.begin() + p), Cols(data.begin() + p, data.end()));
        // At most min(p, q) canonical correlations are nonzero. Rounding may leave the other roots
        // slightly positive, so delivered can exceed real_roots; hence ASSERT_GE and the 1e-4
        // check on the trailing roots.
        const int real_roots = std::min(p, q);
        ASSERT_FALSE(c.res.singular);
        ASSERT_GE(c.res.delivered, real_roots);
        for (int k = q; k-- > real_roots;) EXPECT_NEAR(c.roots[k], 0.0, 1e-4);

        for (int k = 0; k < real_roots; ++k) {
            SCOPED_TRACE(k);
            EXPECT_NEAR(c.roots[k], ref.rho[k] * ref.rho[k], 1e-4);
            EXPECT_NEAR(c.cancorr[k], ref.rho[k], 1e-4);
            double wilks = 1.0;
            // Wilks for root k is the product over j >= k of 1-rho_j^2; e.g. rho = 0.8, 0.5 gives
            // 0.36*0.75 = 0.27, then 0.75.
            for (int j = k; j < real_roots; ++j) wilks *= 1.0 - ref.rho[j] * ref.rho[j];
            EXPECT_NEAR(c.wilks[k], wilks, 1e-4);
            EXPECT_NEAR(c.chi2[k], -(n - 0.5 * (p + q + 1)) * std::log(wilks), 1e-3 * std::fabs(std::log(wilks)) * n);
            // Degrees of freedom (p-k)(q-k): for p=4, q=3 they are 12, 6 and 2.
            EXPECT_EQ(c.df[k], (p - k) * (q - k));

            // Directions of both weight vectors, up to a common sign.
            double dr = 0.0, dl = 0.0;
            // rcoef columns are checked to have unit length, so |dr| near 1 means the same
            // direction; lcoef columns are not unit length, so dl is divided by their length.
            for (int i = 0; i < q; ++i) dr += c.rcoef[k * q + i] * ref.right[k][i];
            for (int i = 0; i < p; ++i) dl += c.lcoef[k * p + i] * ref.left[k][i];
            double llen = 0.0, rlen = 0.0;
            for (int i = 0; i < p; ++i) llen += static_cast<double>(c.lcoef[k * p + i]) * c.lcoef[k * p + i];
            for (int i = 0; i < q; ++i) rlen += static_cast<double>(c.rcoef[k * q + i]) * c.rcoef[k * q + i];
            EXPECT_NEAR(rlen, 1.0, 1e-5);
            EXPECT_NEAR(std::fabs(dr), 1.0, 1e-3);
            EXPECT_NEAR(std::fabs(dl) / std::sqrt(llen), 1.0, 1e-3);
            // A positive product means both sides carry the same sign, so left and right form a
            // matching pair.
            EXPECT_GT(dr * dl, 0.0);  // the pair belongs together

            // Both variates have the same variance, and they correlate +rho.
            double vl = 0.0, vr = 0.0, cov = 0.0;
            // Variances of the variates in standardised units, w^T R w with the left, right and
            // cross blocks of corr.
            for (int i = 0; i < p; ++i)
                for (int j = 0; j < p; ++j) vl += c.lcoef[k * p + i] * corr[i * t + j] * c.lcoef[k * p + j];
            for (int i = 0; i < q; ++i)
                for (int j = 0; j < q; ++j)
                    vr += c.rcoef[k * q + i] * corr[(p + i) * t + p + j] * c.rcoef[k * q + j];
            for (int i = 0; i < p; ++i)
                for (int j = 0; j < q; ++j) cov += c.lcoef[k * p + i] * corr[i * t + p + j] * c.rcoef[k * q + j];
            EXPECT_NEAR(vl / vr, 1.0, 1e-3);
            // The correlation of the pair must be +rho, not -rho.
            EXPECT_NEAR(cov / std::sqrt(vl * vr), ref.rho[k], 1e-4);
        }
    }
}

}  // namespace
