#include "speccalc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr double kTwoPi = 6.283185307179586;

struct Out {
    float period = -1, csin = -1, ccos = -1, amp = -1;
};

Out run(const std::vector<float>& x, int32_t first, int32_t last, float freq) {
    Out o;
    speccalc(x, first, last, freq, o.period, o.csin, o.ccos, o.amp);
    return o;
}

TEST(Speccalc, NonPositiveFrequencyGivesZeros) {
    const std::vector<float> x = {1, 2, 3, 4};
    for (float freq : {0.0f, -0.0f, -0.25f, -std::numeric_limits<float>::infinity()}) {
        const Out o = run(x, 1, 4, freq);
        EXPECT_EQ(o.period, 0.0f) << freq;
        EXPECT_EQ(o.csin, 0.0f) << freq;
        EXPECT_EQ(o.ccos, 0.0f) << freq;
        EXPECT_EQ(o.amp, 0.0f) << freq;
    }
}

// A pure wave at its own frequency over whole cycles correlates fully with
// the matching wave and not at all with the other, whatever its level and size.
TEST(Speccalc, PureWaveAtItsOwnFrequency) {
    struct Case {
        const char* name;
        double level, size;
        bool cosine;
    };
    const Case cases[] = {{"cosine", 0, 1, true}, {"raised cosine", 3, 2, true}, {"sine", 0, 1, false},
                          {"negative sine", -1, -0.5, false}};
    const int n = 100;
    const double f = 0.05;  // 5 whole cycles
    for (const Case& c : cases) {
        std::vector<float> x(n);
        for (int i = 1; i <= n; ++i) {
            const double a = kTwoPi * f * (i - 1);
            x[i - 1] = static_cast<float>(c.level + c.size * (c.cosine ? std::cos(a) : std::sin(a)));
        }
        const Out o = run(x, 1, n, static_cast<float>(f));
        const float sign = c.size < 0 ? -1.0f : 1.0f;
        EXPECT_FLOAT_EQ(o.period, 20.0f) << c.name;
        EXPECT_NEAR(o.ccos, c.cosine ? sign : 0.0f, 2e-6) << c.name;
        EXPECT_NEAR(o.csin, c.cosine ? 0.0f : sign, 2e-6) << c.name;
        EXPECT_NEAR(o.amp, 1.0f, 2e-6) << c.name;
    }
}

// The angles count from observation 1, not from the first observation used: a
// cosine read from a quarter period on still matches the cosine, not the sine.
TEST(Speccalc, AnglesCountFromObservationOne) {
    const int n = 120;
    std::vector<float> x(n);
    for (int i = 1; i <= n; ++i) x[i - 1] = static_cast<float>(std::cos(kTwoPi * 0.05 * (i - 1)));
    const Out o = run(x, 6, 85, 0.05f);  // 4 whole cycles from observation 6
    EXPECT_NEAR(o.ccos, 1.0f, 2e-6);
    EXPECT_NEAR(o.csin, 0.0f, 2e-6);
}

// Against an independent double-precision computation of the two population
// correlations on an irregular series and frequency.
TEST(Speccalc, MatchesDoublePrecisionCorrelations) {
    const int n = 357;
    std::vector<float> x(n);
    for (int i = 1; i <= n; ++i)
        x[i - 1] = static_cast<float>(std::fmod(i * 0.7548776662, 1.0) + 0.3 * std::sin(i * 0.173));
    const float freq = 0.0271f;
    const int first = 11, last = 340;
    const Out o = run(x, first, last, freq);

    const double w = static_cast<double>(freq) * kTwoPi;
    const double m = last - first + 1;
    double mx = 0, ms = 0, mc = 0;
    for (int i = first; i <= last; ++i) {
        mx += x[i - 1] / m;
        ms += std::sin(w * (i - 1)) / m;
        mc += std::cos(w * (i - 1)) / m;
    }
    double vxx = 0, vss = 0, vcc = 0, vxs = 0, vxc = 0;
    for (int i = first; i <= last; ++i) {
        const double dx = x[i - 1] - mx, ds = std::sin(w * (i - 1)) - ms, dc = std::cos(w * (i - 1)) - mc;
        vxx += dx * dx / m;
        vss += ds * ds / m;
        vcc += dc * dc / m;
        vxs += dx * ds / m;
        vxc += dx * dc / m;
    }
    const double csin = vxs / std::sqrt(vxx * vss), ccos = vxc / std::sqrt(vxx * vcc);
    EXPECT_NEAR(o.period, 1.0 / freq, 1e-4);
    EXPECT_NEAR(o.csin, csin, 2e-5);
    EXPECT_NEAR(o.ccos, ccos, 2e-5);
    EXPECT_NEAR(o.amp, std::hypot(csin, ccos), 2e-5);
}

// A constant series has no spread: with the values 0 and 1 the correlations
// are exactly 0/0, so not a number, and the routine still returns.
TEST(Speccalc, ConstantSeriesGivesNotANumberAndReturns) {
    for (float v : {0.0f, 1.0f}) {
        const std::vector<float> x(50, v);
        const Out o = run(x, 1, 50, 0.1f);
        EXPECT_FLOAT_EQ(o.period, 10.0f);
        EXPECT_TRUE(std::isnan(o.csin)) << v;
        EXPECT_TRUE(std::isnan(o.ccos)) << v;
        EXPECT_TRUE(std::isnan(o.amp)) << v;
    }
}

}  // namespace
