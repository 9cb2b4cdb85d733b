#include "speccalc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <utility>
#include <vector>

#include "single.h"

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

// speccalc as defined: the eight sums one angle at a time with sin_f and
// cos_f (single.h), then the correlations.
Out defined(const std::vector<float>& x, int32_t first, int32_t last, float freq) {
    Out o{0, 0, 0, 0};
    if (freq <= 0.0f) return o;
    o.period = 1.0f / freq;
    const float m = static_cast<float>(last - first + 1);
    const float w = freq * 6.2831855f;
    float sx = 0, sxx = 0, ss = 0, sss = 0, sc = 0, scc = 0, sxs = 0, sxc = 0;
    for (int64_t i = first; i <= last; ++i) {
        const float v = i >= 1 && i <= static_cast<int64_t>(x.size()) ? x[i - 1] : 0.0f;
        const double a = static_cast<double>(i - 1) * static_cast<double>(w);
        const float sn = sin_f(a);
        const float cs = cos_f(a);
        sx = sx + v;
        sxx = v * v + sxx;
        ss = ss + sn;
        sss = sn * sn + sss;
        sc = sc + cs;
        scc = cs * cs + scc;
        sxs = v * sn + sxs;
        sxc = v * cs + sxc;
    }
    auto root = [](float v) { return static_cast<float>(std::sqrt(static_cast<double>(v))); };
    const float mx = sx / m, ms = ss / m, mc = sc / m;
    const float sdx = root(sxx / m - mx * mx), sds = root(sss / m - ms * ms), sdc = root(scc / m - mc * mc);
    o.csin = ((sxs / m - mx * ms) / sdx) / sds;
    o.ccos = ((sxc / m - mx * mc) / sdx) / sdc;
    o.amp = root(o.csin * o.csin + o.ccos * o.ccos);
    return o;
}

bool same(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b)); }

// Many frequencies in one call, side by side, give what the definition gives
// for each; among them frequencies that give zeros (0, negative), that the
// lanes do not take (not a number, angles beyond their range) and so are
// fitted one at a time between the others.
TEST(Speccalc, ManyAtOnceEqualTheDefinition) {
    const int n = 2000;
    std::vector<float> x(n);
    for (int i = 1; i <= n; ++i)
        x[i - 1] = static_cast<float>(std::fmod(i * 0.618034, 1.0) * 40.0 + std::cos(i * 0.05));
    std::vector<float> freq;
    for (int g = 150; g <= 185; ++g) freq.push_back(static_cast<float>(g) / 100.0f / static_cast<float>(n));
    const float odd[] = {0.0f, -0.25f, std::nanf(""), 200.0f, 1e30f, 3e-6f, 0.49f};
    for (std::size_t k = 0; k < std::size(odd); ++k) freq.insert(freq.begin() + 5 * k + 2, odd[k]);

    for (const auto& [first, last] : {std::pair{1, n}, std::pair{13, 1500}, std::pair{-3, n + 4}}) {
        std::vector<SpecFit> fit(freq.size());
        speccalc_many(x, first, last, freq, fit);
        for (std::size_t k = 0; k < freq.size(); ++k) {
            const Out want = defined(x, first, last, freq[k]);
            const Out one = run(x, first, last, freq[k]);
            const SCOPED_TRACE(::testing::Message() << "freq " << freq[k] << " over " << first << ".." << last);
            EXPECT_TRUE(same(fit[k].period, want.period) && same(fit[k].csin, want.csin) &&
                        same(fit[k].ccos, want.ccos) && same(fit[k].amp, want.amp))
                << fit[k].csin << " " << want.csin << ", " << fit[k].ccos << " " << want.ccos;
            EXPECT_TRUE(same(one.period, want.period) && same(one.csin, want.csin) && same(one.ccos, want.ccos) &&
                        same(one.amp, want.amp));
        }
    }
}

}  // namespace
