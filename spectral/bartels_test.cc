#include "bartels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr double kTwoPi = 6.283185307179586;

float run(const std::vector<float>& x, float freq) {
    float prob = -1.0f;
    bartels(x, 1, static_cast<int32_t>(x.size()), freq, prob);
    return prob;
}

// x(i) = sin(2 pi f i): the wave the cycles see from position 0 (where the
// series reads as 0) on, so every whole cycle has the same harmonic vector.
std::vector<float> wave(int m, double f) {
    std::vector<float> x(m);
    for (int i = 1; i <= m; ++i) x[i - 1] = static_cast<float>(std::sin(kTwoPi * f * i));
    return x;
}

TEST(Bartels, FewerThanTwoCyclesGiveZero) {
    EXPECT_EQ(run(wave(100, 0.0199), 0.0199f), 0.0f);
    EXPECT_EQ(run(wave(100, 0.0199), -0.5f), 0.0f);
    EXPECT_EQ(run(wave(1, 0.5), 1.5f), 0.0f);
}

// c equal cycle vectors give e to the minus c; two cycles (m freq = 2 exactly)
// already count. Cycles end at the last observation, so an offset in front
// changes nothing.
TEST(Bartels, EqualCycleVectorsGiveExpMinusCycles) {
    struct Case {
        int m;
        int offset;
        float freq;
        int cycles;
    };
    const Case cases[] = {{100, 0, 0.02f, 2}, {200, 0, 0.02f, 4}, {110, 10, 0.02f, 2}, {63, 3, 0.1f, 6}};
    for (const Case& c : cases) {
        std::vector<float> x = wave(c.m, c.freq);
        // Shift the wave so that the whole cycles start at the offset.
        for (int i = 1; i <= c.m; ++i)
            x[i - 1] = static_cast<float>(std::sin(kTwoPi * static_cast<double>(c.freq) * (i - c.offset)));
        const float prob = run(x, c.freq);
        EXPECT_NEAR(prob, std::exp(-c.cycles), 2e-5 * std::exp(-c.cycles)) << c.m << " " << c.freq;
    }
}

// Cycles of opposite sign cancel: probability 1.
TEST(Bartels, CancellingCycleVectorsGiveOne) {
    std::vector<float> x = wave(100, 0.02);
    for (int i = 50; i <= 100; ++i) x[i - 1] = -x[i - 1];
    EXPECT_NEAR(run(x, 0.02f), 1.0f, 1e-5);
}

TEST(Bartels, AllZeroSeriesGivesNotANumber) {
    const std::vector<float> x(40, 0.0f);
    EXPECT_TRUE(std::isnan(run(x, 0.1f)));
}

// A non-whole period puts the sampling points between observations and the
// first one before observation 1. On the ramp x(i) = i, which the 0 before
// observation 1 continues, the interpolated value at t is t itself, so an
// independent double-precision computation of the cut applies.
TEST(Bartels, InterpolatesBetweenObservationsAndBeforeTheFirst) {
    for (int m : {31, 47, 77}) {
        std::vector<float> x(m);
        for (int i = 1; i <= m; ++i) x[i - 1] = static_cast<float>(i);
        const float freq = 0.13f;
        const double p = 1.0 / freq, w = freq * kTwoPi;
        const int k = static_cast<int>(std::ceil(p));
        const int c = static_cast<int>(std::floor(m / p));
        const double off = m - c * p;
        ASSERT_LT(off, 1.0) << m;  // the cut needs the value before observation 1
        double vx = 0, vy = 0, s2 = 0;
        for (int j = 0; j < c; ++j) {
            double a = 0, b = 0;
            for (int l = 0; l < k; ++l) {
                const double t = j * p + off + l * p / k;
                a += std::sin(w * t) * t;
                b += std::cos(w * t) * t;
            }
            const double va = 2 * a / p, vb = 2 * b / p;
            vx += va;
            vy += vb;
            s2 += va * va + vb * vb;
        }
        const double expected = std::exp(-(vx * vx + vy * vy) / s2);
        EXPECT_NEAR(run(x, freq), expected, 1e-4 * expected) << m;
    }
}

// The number of sampling points per cycle is the period rounded up: a whole
// period takes exactly that many points (which then fall on observations), a
// period just above a whole number one more. On a noisy cycle the cycle
// vectors differ, so the probability depends on where the points fall; it is
// checked against a double-precision computation of the cut, with the series
// interpolated linearly and read as 0 outside its observations.
TEST(Bartels, SamplingPointsPerCycleArePeriodRoundedUp) {
    struct Case {
        int m;
        float freq;
        int k;  // the period rounded up, by hand
    };
    const Case cases[] = {
        {20, 0.5f, 2},        {41, 0.25f, 4},       {67, 0.125f, 8},       {50, 0.0625f, 16},
        {53, 0.2f, 5},        {47, 1 / 3.0001f, 4}, {47, 1 / 2.9999f, 3},  {61, 1 / 4.5f, 5},
        {60, 1 / 5.1f, 6},    {60, 1 / 4.9f, 5},    {83, 1 / 8.0002f, 9},  {83, 1 / 7.9998f, 8},
    };
    std::mt19937 gen(29);
    for (const Case& c : cases) {
        const double p = 1.0f / c.freq;  // the period as the routine holds it
        ASSERT_EQ(static_cast<int>(std::ceil(p)), c.k) << c.freq;
        std::vector<float> x(c.m);
        for (int i = 1; i <= c.m; ++i) {
            const double noise = static_cast<double>(gen()) / 4294967296.0 - 0.5;
            x[i - 1] = static_cast<float>(std::sin(kTwoPi * i / p + 0.3) + 2 * noise);
        }
        auto y = [&](double t) {
            const int e = static_cast<int>(std::floor(t));
            auto at = [&](int i) { return i >= 1 && i <= c.m ? static_cast<double>(x[i - 1]) : 0.0; };
            return at(e) + (at(e + 1) - at(e)) * (t - e);
        };
        const double w = kTwoPi / p;
        const int cycles = static_cast<int>(std::floor(c.m / p));
        const double off = c.m - cycles * p;
        double vx = 0, vy = 0, s2 = 0;
        for (int j = 0; j < cycles; ++j) {
            double a = 0, b = 0;
            for (int l = 0; l < c.k; ++l) {
                const double t = j * p + off + l * p / c.k;
                a += std::sin(w * t) * y(t);
                b += std::cos(w * t) * y(t);
            }
            const double va = 2 * a / p, vb = 2 * b / p;
            vx += va;
            vy += vb;
            s2 += va * va + vb * vb;
        }
        const double expected = std::exp(-(vx * vx + vy * vy) / s2);
        EXPECT_NEAR(run(x, c.freq), expected, 1e-4 * expected) << "m=" << c.m << " p=" << p;
    }
}

}  // namespace

namespace {

// The routine's steps transcribed one by one, each quantity in single
// precision, one sampling point at a time: the angle w·t formed in double
// precision from the two reals (as the suite forms every angle) and its sine
// and cosine rounded to single precision; observations outside the series
// read as 0.
float literal_bartels(const std::vector<float>& x, float freq) {
    const float m = static_cast<float>(x.size());
    const float p = 1.0f / freq;
    const float w = freq * 6.2831855f;
    if (m * freq < 2.0f) return 0.0f;
    int64_t k = static_cast<int64_t>(p);
    if (static_cast<float>(k) < p) k = k + 1;
    const int64_t c = static_cast<int64_t>(m / p);
    const float off = m - static_cast<float>(c) * p;
    auto at = [&](int64_t i) { return i >= 1 && i <= static_cast<int64_t>(x.size()) ? x[i - 1] : 0.0f; };
    float vx = 0.0f, vy = 0.0f, s2 = 0.0f;
    for (int64_t j = 0; j < c; ++j) {
        float a = 0.0f, b = 0.0f;
        for (int64_t l = 0; l < k; ++l) {
            const float t = (static_cast<float>(j) * p + off) + (static_cast<float>(l) * p) / static_cast<float>(k);
            const int64_t e = static_cast<int64_t>(t);
            const float f = t - static_cast<float>(e);
            const float y = at(e) + (at(e + 1) - at(e)) * f;
            const double angle = static_cast<double>(w) * static_cast<double>(t);
            a = static_cast<float>(std::sin(angle)) * y + a;
            b = static_cast<float>(std::cos(angle)) * y + b;
        }
        const float va = (a + a) / p;
        const float vb = (b + b) / p;
        vx = vx + va;
        vy = vy + vb;
        s2 = (va * va + s2) + vb * vb;
    }
    return 1.0f / static_cast<float>(std::exp(static_cast<double>((vx * vx + vy * vy) / s2)));
}

// Against the transcription to the bit, on noisy cycles: periods of a few
// points, of more points than the routine takes in one run of sines (256),
// of exactly two such runs, and of more than two.
TEST(Bartels, SameBitsAsTheStepsTranscribed) {
    struct Case {
        int m;
        double period;
    };
    const Case cases[] = {{200, 7.3}, {997, 50.0}, {1000, 300.25}, {1200, 512.0}, {1700, 513.5}, {2600, 800.75}};
    std::mt19937 gen(53);
    for (const Case& c : cases) {
        std::vector<float> x(static_cast<std::size_t>(c.m));
        for (int i = 1; i <= c.m; ++i) {
            const double noise = static_cast<double>(gen()) / 4294967296.0 - 0.5;
            x[i - 1] = static_cast<float>(10 + 3 * std::sin(kTwoPi * i / c.period + 0.7) + noise);
        }
        const float freq = static_cast<float>(1.0 / c.period);
        const float expected = literal_bartels(x, freq);
        const float got = run(x, freq);
        EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << "m=" << c.m << " period=" << c.period << ": " << got
                                                                << " against " << expected;
    }
}

}  // namespace
