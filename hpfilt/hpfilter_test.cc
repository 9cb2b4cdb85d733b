// The filter routine on series whose trend is known without computing it:
// two observations and straight lines are their own trend (their second
// differences vanish), and the work table is kept for reuse only when asked
// and only as the caller's state describes it. Then the routine against the
// recursions written out statement by statement, bit for bit, except where
// they break down (the trend is then the series), and its two ways of
// dividing against each other.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "hpfilter.h"
#include "pair_div.h"

namespace {

struct Filtered {
    std::vector<double> t, d, v;
};

Filtered filter(HpfiltState& state, const std::vector<double>& y, double lambda, int16_t reuse = 0,
                Filtered r = {}) {
    const int32_t n = static_cast<int32_t>(y.size());
    r.t.resize(y.size());
    r.d.resize(y.size());
    r.v.resize(3 * y.size());
    hpfilt(y.data(), r.d.data(), r.t.data(), r.v.data(), n, n, lambda, reuse, state);
    return r;
}

// One call with a state of its own.
Filtered filter(const std::vector<double>& y, double lambda) {
    HpfiltState state;
    return filter(state, y, lambda);
}

TEST(Hpfilt, TwoObservationsAreTheirOwnTrend) {
    const Filtered r = filter({2710.349, -3.5}, 1600);
    EXPECT_EQ(r.t[0], 2710.349);
    EXPECT_EQ(r.t[1], -3.5);
    EXPECT_EQ(r.d[0], 0.0);
    EXPECT_EQ(r.d[1], 0.0);
}

TEST(Hpfilt, StraightLinesAreTheirOwnTrend) {
    for (double lambda : {1e-6, 1.0, 1600.0, 1e10}) {
        for (std::size_t n : {3u, 4u, 5u, 50u, 1000u}) {
            SCOPED_TRACE(lambda);
            SCOPED_TRACE(n);
            std::vector<double> y(n);
            for (std::size_t i = 0; i < n; ++i) y[i] = 100.0 - 0.75 * static_cast<double>(i);
            const Filtered r = filter(y, lambda);
            for (std::size_t i = 0; i < n; ++i) {
                ASSERT_NEAR(r.t[i], y[i], 1e-9 * 100.0) << i;
                ASSERT_NEAR(r.d[i], 0.0, 1e-9 * 100.0) << i;
            }
        }
    }
}

TEST(Hpfilt, DeviationsAreSeriesMinusTrend) {
    const std::vector<double> y = {1, 4, 2, 8, 5, 7, 3, 9};
    const Filtered r = filter(y, 10);
    for (std::size_t i = 0; i < y.size(); ++i) EXPECT_EQ(r.d[i], y[i] - r.t[i]);
}

TEST(Hpfilt, WorkTableKeptOnlyForReuseWithSameCountAndLambda) {
    const std::vector<double> y = {1, 4, 2, 8, 5, 7, 3, 9};
    HpfiltState state;
    const Filtered first = filter(state, y, 10);
    // Reuse with the same n and lambda: the table is not recomputed, so a
    // spoiled table shows in the result.
    Filtered spoiled = first;
    for (double& x : spoiled.v) x *= 2;
    const Filtered reused = filter(state, y, 10, 1, spoiled);
    EXPECT_NE(reused.t, first.t);
    // Another lambda: the table is computed again despite reuse = 1.
    Filtered again = spoiled;
    filter(state, y, 20, 1, again);
    const Filtered recomputed = filter(state, y, 10, 1, spoiled);
    EXPECT_EQ(recomputed.t, first.t);
}

// The state belongs to its caller: one that has not computed the table for
// this n and lambda computes it, whatever another state has seen.
TEST(Hpfilt, ReuseFollowsTheCallersOwnState) {
    const std::vector<double> y = {1, 4, 2, 8, 5, 7, 3, 9};
    HpfiltState seen;
    Filtered spoiled = filter(seen, y, 10);
    const Filtered first = spoiled;
    for (double& x : spoiled.v) x *= 2;
    HpfiltState fresh;
    EXPECT_EQ(filter(fresh, y, 10, 1, spoiled).t, first.t);
    EXPECT_EQ(fresh.lambda, 10.0);
    EXPECT_EQ(fresh.n, 8);
    EXPECT_NE(filter(seen, y, 10, 1, spoiled).t, first.t);
}

}  // namespace

namespace {

// The work table, the forward pass, the backward pass and the deviations,
// one statement per assignment of the recursions, in their order. Indexes
// from 1; the work table has leading dimension n.
void literal_hpfilt(const std::vector<double>& yv, std::vector<double>& dv, std::vector<double>& tv,
                    std::vector<double>& vv, double lambda, bool table) {
    const int n = static_cast<int>(yv.size());
    auto y = [&](int i) { return yv[i - 1]; };
    auto t = [&](int i) -> double& { return tv[i - 1]; };
    auto d = [&](int i) -> double& { return dv[i - 1]; };
    auto v = [&](int i, int k) -> double& { return vv[(k - 1) * n + (i - 1)]; };
    if (table) {
        double p = 1, r = 1, q = 0;
        for (int i = 3; i <= n; ++i) {
            double a = p;
            double b = q;
            p = (1 / lambda + (a - b) * 4) + r;
            q = (a + a) - b;
            r = a;
            double det = p * r - q * q;
            v(i, 1) = r / det;
            v(i, 3) = p / det;
            v(i, 2) = -(q / det);
            double s = 1 + p;
            double c = p;
            p = p - p * p / s;
            r = r - q * q / s;
            q = q - c * q / s;
        }
    }
    double m1 = y(2), m2 = y(1);
    for (int i = 3; i <= n; ++i) {
        double a = m1;
        m1 = (m1 + m1) - m2;
        m2 = a;
        t(i - 1) = v(i, 1) * m1 + v(i, 2) * m2;
        d(i - 1) = v(i, 2) * m1 + v(i, 3) * m2;
        double det = v(i, 1) * v(i, 3) - v(i, 2) * v(i, 2);
        double g1 = v(i, 3) / det;
        double g2 = -(v(i, 2) / det);
        double z = (y(i) - m1) / (1 + g1);
        m1 = g1 * z + m1;
        m2 = g2 * z + m2;
    }
    t(n) = m1;
    t(n - 1) = m2;
    m1 = y(n - 1);
    m2 = y(n);
    for (int i = n - 2; i >= 1; --i) {
        int i1 = i + 1;
        int k = n - i + 1;
        double a = m1;
        m1 = (m1 + m1) - m2;
        m2 = a;
        if (i > 2) {
            double e1 = v(k, 3) * m2 + v(k, 2) * m1 + t(i);
            double e2 = v(k, 2) * m2 + v(k, 1) * m1 + d(i);
            double b11 = v(k, 3) + v(i1, 1);
            double b12 = v(k, 2) + v(i1, 2);
            double b22 = v(k, 1) + v(i1, 3);
            double det = b11 * b22 - b12 * b12;
            t(i) = (-(b12 * e1) + b11 * e2) / det;
        }
        double det = v(k, 1) * v(k, 3) - v(k, 2) * v(k, 2);
        double g1 = v(k, 3) / det;
        double g2 = -(v(k, 2) / det);
        double z = (y(i) - m1) / (1 + g1);
        m1 = g1 * z + m1;
        m2 = g2 * z + m2;
    }
    t(1) = m1;
    t(2) = m2;
    for (int i = 1; i <= n; ++i) d(i) = y(i) - t(i);
}

// The same values bit for bit, but any not-a-number alike: which operand's
// sign and payload a not-a-number carries depends on the order the compiler
// puts the operands of an addition or multiplication in, and the written text
// of one does not show them.
bool same_bits(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::isnan(a[i]) ? !std::isnan(b[i]) : std::memcmp(&a[i], &b[i], sizeof(double)) != 0) return false;
    }
    return true;
}

TEST(Hpfilt, EqualsTheRecursionsWrittenOut) {
    std::mt19937 gen(1600);
    std::normal_distribution<double> noise(0.0, 1.0);
    for (double lambda : {1e-6, 0.5, 1600.0, 129600.0, 1e10, -1.0}) {
        for (int n : {2, 3, 4, 5, 17, 1000}) {
            SCOPED_TRACE(lambda);
            SCOPED_TRACE(n);
            std::vector<double> y(static_cast<std::size_t>(n));
            double level = 2700;
            for (double& x : y) x = level += 15 + 40 * noise(gen);
            std::vector<double> t(y.size()), d(y.size()), v(3 * y.size());
            literal_hpfilt(y, d, t, v, lambda, true);
            HpfiltState state;
            const Filtered r = filter(state, y, lambda);
            EXPECT_TRUE(same_bits(r.t, t));
            EXPECT_TRUE(same_bits(r.d, d));
            EXPECT_TRUE(same_bits(r.v, v));
            // The forward pass over a kept table, on another series.
            for (double& x : y) x = -x + noise(gen);
            literal_hpfilt(y, d, t, v, lambda, false);
            const Filtered reused = filter(state, y, lambda, 1, r);
            EXPECT_TRUE(same_bits(reused.t, t));
            EXPECT_TRUE(same_bits(reused.d, d));
        }
    }
}

// For lambda = 0, and below about 1.1e-16, the recursions written out break
// down into not-a-numbers; the trend is then the series, its limit as lambda
// goes to 0. Wherever they stay finite, just above (and however far from the
// series the trend then is), the trend is theirs, bit for bit. Both ways of
// the filter alike; the sweep meets both cases.
TEST(Hpfilt, WhereTheRecursionsBreakDownTheTrendIsTheSeries) {
    std::vector<double> lambdas = {0.0, -0.0, 5e-324, 1e-300, 1e-20, 1e-17};
    for (int k = 0; k <= 60; ++k) lambdas.push_back(1e-16 + k * 1e-18);  // 1.00e-16 to 1.60e-16
    int broken = 0, finite = 0;
    for (int n : {3, 4, 40}) {
        std::vector<double> y(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) y[i] = 2700.0 + 15.0 * i + 80.0 * std::sin(i / 3.0);
        for (double lambda : lambdas) {
            SCOPED_TRACE(lambda);
            SCOPED_TRACE(n);
            std::vector<double> t(y.size()), d(y.size()), v(3 * y.size());
            literal_hpfilt(y, d, t, v, lambda, true);
            const Filtered r = filter(y, lambda);
            std::vector<double> t2(y.size()), d2(y.size()), work(3 * y.size());
            hpfilt_trend(y.data(), d2.data(), t2.data(), work.data(), n, lambda);
            if (std::all_of(t.begin(), t.end(), [](double x) { return std::isfinite(x); })) {
                ++finite;
                EXPECT_TRUE(same_bits(r.t, t));
                EXPECT_TRUE(same_bits(t2, t));
            } else {
                ++broken;
                EXPECT_EQ(r.t, y);
                EXPECT_EQ(t2, y);
                EXPECT_EQ(r.d, std::vector<double>(y.size(), 0.0));
                EXPECT_EQ(d2, std::vector<double>(y.size(), 0.0));
            }
        }
    }
    EXPECT_GT(broken, 0);
    EXPECT_GT(finite, 0);
}

// The filter without a kept table against the one with it, bit for bit, for
// parameters whose table settles to one row (1600, 6.25, 14400), runs into a
// longer cycle (1: 4 rows, 400: 12 rows, 1e6: 237 rows; -1: 15 rows), does
// not repeat within the series (1e10, -1600), or breaks down (0: the state is
// not a number). The lengths n reach past the repeats found (the longest,
// for 1e6, within 1 600 rows).
TEST(HpfiltTrend, EqualsTheFilterWithItsTable) {
    std::mt19937 gen(14400);
    std::normal_distribution<double> noise(0.0, 1.0);
    for (double lambda : {1600.0, 6.25, 14400.0, 1.0, 400.0, 1e6, -1.0, 1e10, -1600.0, 0.0}) {
        for (int n : {2, 3, 4, 5, 17, 300, 5000}) {
            SCOPED_TRACE(lambda);
            SCOPED_TRACE(n);
            std::vector<double> y(static_cast<std::size_t>(n));
            double level = 2700;
            for (double& x : y) x = level += 15 + 40 * noise(gen);
            const Filtered with_table = filter(y, lambda);
            std::vector<double> t(y.size()), d(y.size()), work(3 * y.size());
            hpfilt_trend(y.data(), d.data(), t.data(), work.data(), n, lambda);
            EXPECT_TRUE(same_bits(t, with_table.t));
            EXPECT_TRUE(same_bits(d, with_table.d));
        }
    }
}

// Where the table settles, the rows after the repeat are never written: a
// long series leaves all but the start of the work space as it was.
TEST(HpfiltTrend, StoresOnlyTheRowsBeforeTheRepeat) {
    const int n = 100000;
    std::vector<double> y(n);
    for (int i = 0; i < n; ++i) y[i] = 2700.0 + 15.0 * i + 80.0 * std::sin(i / 9.0);
    std::vector<double> t(y.size()), d(y.size()), work(3 * y.size(), -7.5);
    hpfilt_trend(y.data(), d.data(), t.data(), work.data(), n, 1600.0);
    // The state repeats after row 170 for lambda = 1600; the kept state it
    // is compared with is renewed at rows 2 + 2^k - 1, so the repeat is seen
    // by row 258: rows 3 to 258 are stored, three values each.
    const std::size_t used = 3 * (258 - 2);
    EXPECT_NE(work[used - 1], -7.5);
    EXPECT_TRUE(std::all_of(work.begin() + used, work.end(), [](double x) { return x == -7.5; }));
}

TEST(PairDiv, BothWaysGiveTheSameQuotients) {
    const double inf = std::numeric_limits<double>::infinity();
    const double special[] = {0.0, -0.0, 1.0, -3.0, 1e-310, 4.9e-324, 1e308, inf, -inf,
                              std::numeric_limits<double>::quiet_NaN()};
    std::vector<double> values(std::begin(special), std::end(special));
    std::mt19937_64 gen(7);
    for (int i = 0; i < 20000; ++i) {
        const uint64_t bits = gen();
        double x;
        std::memcpy(&x, &bits, sizeof x);
        values.push_back(x);
    }
    for (std::size_t i = 0; i + 3 < values.size(); ++i) {
        const Quotients a = pair_div(values[i], values[i + 1], values[i + 2], values[i + 3]);
        const Quotients b = pair_div_plain(values[i], values[i + 1], values[i + 2], values[i + 3]);
        // Not-a-numbers compare by what they are, their payloads aside.
        auto same = [](double x, double y) {
            return std::isnan(x) ? std::isnan(y) : std::memcmp(&x, &y, sizeof x) == 0;
        };
        ASSERT_TRUE(same(a.first, b.first)) << i;
        ASSERT_TRUE(same(a.second, b.second)) << i;
    }
}

}  // namespace
