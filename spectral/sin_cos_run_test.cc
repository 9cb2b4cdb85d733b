#include "sin_cos_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace {

using spectral::kRunLength;
using spectral::sin_cos_run;

// Bit for bit against the library's double-precision sine and cosine rounded
// to single precision, over runs of the angles (base + j) * w.
int64_t mismatches(double base, double w, int count) {
    float s[kRunLength], c[kRunLength];
    sin_cos_run(base, w, count, s, c);
    int64_t bad = 0;
    for (int j = 0; j < count; ++j) {
        const double a = (base + j) * w;
        const float ws = static_cast<float>(std::sin(a));
        const float wc = static_cast<float>(std::cos(a));
        if (std::memcmp(&s[j], &ws, sizeof ws) != 0 || std::memcmp(&c[j], &wc, sizeof wc) != 0) {
            ADD_FAILURE() << "angle " << a << " (base " << base << ", w " << w << ")";
            ++bad;
        }
    }
    return bad;
}

// The frequencies of a scan: w = (c/n) * 6.2831855 in single precision, over
// series of up to 10000 observations.
TEST(SinCosRun, MatchesTheLibraryOnScanAngles) {
    int64_t bad = 0;
    for (int n : {97, 1000, 10000})
        for (int ip = 1; ip <= 400; ip += 7) {
            const float w = static_cast<float>(ip) / static_cast<float>(n) * 6.2831855f;
            for (int base = 0; base < n; base += kRunLength) bad += mismatches(base, w, std::min(kRunLength, n - base));
        }
    EXPECT_EQ(bad, 0);
}

TEST(SinCosRun, MatchesTheLibraryOnRandomAngles) {
    std::mt19937_64 gen(2024);
    std::uniform_real_distribution<double> wide(-40.0, 40.0), small(-1e-3, 1e-3);
    std::uniform_int_distribution<int> base(-20000, 20000);
    int64_t bad = 0;
    for (int k = 0; k < 4000; ++k) {
        bad += mismatches(base(gen), wide(gen), kRunLength);
        bad += mismatches(base(gen), small(gen), kRunLength);
    }
    EXPECT_EQ(bad, 0);
}

// Angles next to multiples of pi/2 (tiny or near-unit results), zero, beyond
// the fast range, infinite and not a number all come out as the library's.
TEST(SinCosRun, MatchesTheLibraryAtEdges) {
    int64_t bad = 0;
    const double half_pi = 1.5707963267948966;
    for (int k = -3000; k <= 3000; ++k) {
        const double a = k * half_pi;
        bad += mismatches(0, std::nextafter(a, 0.0), 1);
        bad += mismatches(1, a, 2);
        bad += mismatches(1, std::nextafter(a, 1e300), 1);
    }
    const double inf = std::numeric_limits<double>::infinity();
    for (double w : {0.0, -0.0, 1e-300, 3.0e5, 7.77e6, 1e300, inf, -inf, std::nan("")}) bad += mismatches(0, w, 5);
    bad += mismatches(999900, 1.0, kRunLength);  // crosses the end of the fast range
    bad += mismatches(-999900, 1.0, kRunLength);
    EXPECT_EQ(bad, 0);
}

}  // namespace
