#include "sin_cos_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "sin_cos_approx.h"
#include "single.h"

namespace {

using spectral::kRunLength;
using spectral::sin_cos_run;

// Bit for bit against sin_f and cos_f (single.h, held against an
// arbitrary-precision reference in its own tests), over runs of the angles
// (base + j) * w.
int64_t mismatches(double base, double w, int count) {
    float s[kRunLength], c[kRunLength];
    sin_cos_run(base, w, count, s, c);
    int64_t bad = 0;
    for (int j = 0; j < count; ++j) {
        const double a = (base + j) * w;
        const float ws = sin_f(a);
        const float wc = cos_f(a);
        if (std::memcmp(&s[j], &ws, sizeof ws) != 0 || std::memcmp(&c[j], &wc, sizeof wc) != 0) {
            ADD_FAILURE() << "angle " << a << " (base " << base << ", w " << w << ")";
            ++bad;
        }
    }
    return bad;
}

// The frequencies of a scan: w = (c/n) * 6.2831855 in single precision, over
// series of up to 10000 observations.
TEST(SinCosRun, MatchesTheFunctionsOnScanAngles) {
    int64_t bad = 0;
    for (int n : {97, 1000, 10000})
        for (int ip = 1; ip <= 400; ip += 7) {
            const float w = static_cast<float>(ip) / static_cast<float>(n) * 6.2831855f;
            for (int base = 0; base < n; base += kRunLength) bad += mismatches(base, w, std::min(kRunLength, n - base));
        }
    EXPECT_EQ(bad, 0);
}

TEST(SinCosRun, MatchesTheFunctionsOnRandomAngles) {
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
// the fast range, infinite and not a number all come out as sin_f and cos_f.
TEST(SinCosRun, MatchesTheFunctionsAtEdges) {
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

// The approximation behind both the runs and the lanes stays within its
// stated bound of the exact values, here the extended-precision library's
// (an error near 1e-19): over random angles of the whole range, and where the
// bound is tightest, the quadrant boundaries (|r| near pi/4) at large
// quadrant counts and next to multiples of pi/2 (where k is large and r
// small).
TEST(SinCosApprox, WithinItsBoundOfTheExactValues) {
    using spectral::approx_sin_cos;
    double worst = 0.0;
    auto check = [&worst](double a) {
        double s, c;
        approx_sin_cos<double, uint64_t>(a, s, c);
        const long double al = a;
        const double es = static_cast<double>(std::fabs(static_cast<long double>(s) - std::sin(al)));
        const double ec = static_cast<double>(std::fabs(static_cast<long double>(c) - std::cos(al)));
        worst = std::max({worst, es, ec});
        return es <= spectral::kApproxError && ec <= spectral::kApproxError;
    };
    int64_t bad = 0;
    std::mt19937_64 gen(77);
    std::uniform_real_distribution<double> whole(-spectral::kApproxLimit, spectral::kApproxLimit), unit(-4.0, 4.0);
    for (int k = 0; k < 1000000; ++k) {
        bad += !check(whole(gen));
        bad += !check(unit(gen));
    }
    const double quarter_pi = 0.78539816339744831;
    for (int64_t q = 636000; q < 636600; ++q)
        for (double d : {quarter_pi, -quarter_pi, 1e-12, -1e-12, 0.0}) bad += !check((2 * q) * quarter_pi + d);
    EXPECT_EQ(bad, 0) << "largest error " << worst;
}

}  // namespace
