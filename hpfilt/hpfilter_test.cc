// The filter routine on series whose trend is known without computing it:
// two observations and straight lines are their own trend (their second
// differences vanish), and the work table is kept for reuse only when asked
// and only as the caller's state describes it.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "hpfilter.h"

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
