#include "wave_sums.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "single.h"

namespace {

using spectral::Lanes;
using spectral::WaveSums;

// The sums as defined, one angle at a time, each sine and cosine from sin_f
// and cos_f (single.h).
WaveSums definition(const std::vector<float>& x, int32_t first, int32_t last, float w) {
    WaveSums r;
    for (int64_t i = first; i <= last; ++i) {
        const float v = i >= 1 && i <= static_cast<int64_t>(x.size()) ? x[i - 1] : 0.0f;
        const double a = static_cast<double>(i - 1) * static_cast<double>(w);
        const float s = sin_f(a);
        const float c = cos_f(a);
        r.ss = r.ss + s;
        r.sss = s * s + r.sss;
        r.sc = r.sc + c;
        r.scc = c * c + r.scc;
        r.sxs = v * s + r.sxs;
        r.sxc = v * c + r.sxc;
    }
    return r;
}

bool same_bits(const WaveSums& a, const WaveSums& b) {
    const float fa[] = {a.ss, a.sss, a.sc, a.scc, a.sxs, a.sxc};
    const float fb[] = {b.ss, b.sss, b.sc, b.scc, b.sxs, b.sxc};
    return std::memcmp(fa, fb, sizeof fa) == 0;
}

// The lane paths this processor runs; says so when the wide one is missing.
std::vector<Lanes> paths() {
    if (spectral::wide_lanes_available()) return {Lanes::baseline, Lanes::wide};
    std::printf("[   NOTE   ] this processor has no AVX2: only the baseline lanes are tested\n");
    return {Lanes::baseline};
}

const char* name(Lanes lanes) { return lanes == Lanes::wide ? "wide" : "baseline"; }

// Runs w[0..count) through the lanes in every group size from one to the
// lane count and through the plain routine; counts the fits that differ from
// the definition in any bit.
int mismatches(const std::vector<float>& x, int32_t first, int32_t last, const std::vector<float>& w) {
    int bad = 0;
    std::vector<WaveSums> want(w.size());
    for (std::size_t k = 0; k < w.size(); ++k) {
        want[k] = definition(x, first, last, w[k]);
        if (!same_bits(spectral::wave_sums(x, first, last, w[k]), want[k])) {
            ADD_FAILURE() << "plain: w " << w[k] << ", observations " << first << ".." << last;
            ++bad;
        }
    }
    for (Lanes lanes : paths()) {
        const int width = spectral::lane_count(lanes);
        for (int group = 1; group <= width; ++group)
            for (std::size_t k0 = 0; k0 < w.size(); k0 += group) {
                const int count = static_cast<int>(std::min<std::size_t>(group, w.size() - k0));
                WaveSums out[spectral::kMaxLanes];
                spectral::wave_sums_lanes(x, first, last, &w[k0], count, out, lanes);
                for (int l = 0; l < count; ++l)
                    if (!same_bits(out[l], want[k0 + l])) {
                        ADD_FAILURE() << name(lanes) << " lanes, " << count << " at once: w " << w[k0 + l]
                                      << ", observations " << first << ".." << last;
                        ++bad;
                    }
            }
    }
    return bad;
}

std::vector<float> noise(int n, uint32_t seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> u(-50.0f, 150.0f);
    std::vector<float> x(n);
    for (float& v : x) v = u(gen);
    return x;
}

// The refinement grid of a scan: w = ((g/100)/n) * 2 pi in single precision.
std::vector<float> grid(int n, int g0, int g1) {
    std::vector<float> w;
    for (int g = g0; g <= g1; ++g) w.push_back(static_cast<float>(g) / 100.0f / static_cast<float>(n) * 6.2831855f);
    return w;
}

// Windows that start and end inside and outside the store and at the edges
// of the blocks the lanes work in; the angles always count from observation 1.
TEST(WaveSums, SideBySideEqualsTheDefinitionOverWindows) {
    struct Case {
        const char* what;
        int n;
        int32_t first, last;
    };
    const Case cases[] = {
        {"whole series", 1000, 1, 1000},   {"inside", 1000, 37, 900},        {"one block", 64, 1, 64},
        {"a block and one", 65, 1, 65},    {"from before the store", 90, -70, 90},
        {"past the store", 50, 1, 300},    {"one observation", 10, 7, 7},    {"none", 10, 8, 7},
        {"first only", 1, 1, 1},
    };
    const std::vector<float> w = grid(1000, 1, 40);
    int bad = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bad += mismatches(noise(c.n, 7), c.first, c.last, w);
    }
    EXPECT_EQ(bad, 0);
}

// Steps of every size a scan can produce, and some it cannot: tiny angles
// (results near zero and near one), steps near pi/2, pi and 2 pi (results
// near zero and near plus or minus one all along), and the largest angles
// the lanes take.
TEST(WaveSums, SideBySideEqualsTheDefinitionForManySteps) {
    std::vector<float> w = grid(10000, 1, 200);
    std::mt19937 gen(99);
    std::uniform_real_distribution<float> any(1e-4f, 7.0f);
    for (int k = 0; k < 64; ++k) w.push_back(any(gen));
    for (float f : {1e-9f, 3e-7f, 1.5707964f, 1.5707963f, 3.1415927f, 3.1415925f, 6.2831855f, 6.283185f, 4.712389f})
        w.push_back(f);
    w.push_back(std::nextafter(1.0e6f / 2999.0f, 0.0f));  // (last - 1) w just under the range's end
    ASSERT_TRUE(spectral::lanes_take(w.back(), 1, 3000));
    EXPECT_EQ(mismatches(noise(3000, 11), 1, 3000, w), 0);
}

// The real scale of a scan: 10000 observations, a whole refinement grid.
TEST(WaveSums, SideBySideEqualsTheDefinitionOnAScanGrid) {
    EXPECT_EQ(mismatches(noise(10000, 5), 1, 10000, grid(10000, 98, 300)), 0);
}

// A series that is zero but for one 1 at observation i gives sxs = s and
// sxc = c of that one angle exactly: single sines and cosines checked bit for
// bit where the margin cannot decide and sin_f and cos_f have to, at angles next
// to multiples of pi/2 reached after every position within a block.
TEST(WaveSums, SingleAnglesNextToMultiplesOfHalfPi) {
    const int n = 200;
    int bad = 0;
    for (int i = 2; i <= n; i += 3)
        for (int quarter = 1; quarter <= 12; ++quarter) {
            std::vector<float> x(n, 0.0f);
            x[i - 1] = 1.0f;
            const double exact = quarter * 1.5707963267948966 / (i - 1);
            const float w0 = static_cast<float>(exact);
            const std::vector<float> w = {w0, std::nextafter(w0, 0.0f), std::nextafter(w0, 10.0f)};
            bad += mismatches(x, 1, n, w);
        }
    EXPECT_EQ(bad, 0);
}

TEST(WaveSums, LanesTakeExactAnglesWithinTheRangeOnly) {
    using spectral::lanes_take;
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float w;
        int32_t first, last;
        bool taken;
    };
    const Case cases[] = {
        {0.5f, 1, 10000, true},
        {0.0f, 1, 10, true},
        {inf, 1, 10, false},
        {std::nanf(""), 1, 10, false},
        {100.0f, 1, 10001, true},              // largest angle 1e6
        {100.0f, 1, 10002, false},             // 1.0001e6
        {100.0f, -9999, 5, true},              // the same at the other end
        {100.0f, -10000, 5, false},
        {1e-3f, 1, (1 << 29), true},           // largest index 2^29 - 1
        {1e-3f, 1, (1 << 29) + 1, false},      // 2^29: the angle may be rounded
        {20000.0f, 1, 2, false},               // within a block the steps reach 63 w
    };
    for (const Case& c : cases)
        EXPECT_EQ(lanes_take(c.w, c.first, c.last), c.taken) << c.w << " over " << c.first << ".." << c.last;
}

}  // namespace
