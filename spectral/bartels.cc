#include "bartels.h"

#include <algorithm>

#include "series.h"
#include "sin_cos_run.h"
#include "single.h"

using namespace spectral;

void bartels(std::span<const float> x, int32_t first, int32_t last, float freq, float& prob) {
    const int64_t count = static_cast<int64_t>(last) - first + 1;
    const float m = static_cast<float>(count);
    const float p = 1.0f / freq;
    prob = 0.0f;
    const float w = freq * two_pi;
    const double wd = static_cast<double>(w);

    // Fewer than two whole cycles (also not-a-number fails this test and goes
    // on, ending in a not-a-number probability since no cycle is cut).
    if (m * freq < 2.0f) return;

    // Sampling points per cycle: p rounded up.
    int64_t k = trunc_to_int(p);
    if (static_cast<float>(k) < p) k = k + 1;
    const float kf = static_cast<float>(k);
    // Whole cycles, and the part before the first one so that the cycles end
    // at the last observation.
    const int64_t c = trunc_to_int(m / p);
    const float off = m - static_cast<float>(c) * p;

    float vx = 0.0f, vy = 0.0f, s2 = 0.0f;
    float ts[kRunLength], sines[kRunLength], cosines[kRunLength];
    double angles[kRunLength];
    for (int64_t j = 0; j < c; ++j) {
        float a = 0.0f, b = 0.0f;
        const float start = static_cast<float>(j) * p + off;
        // The sampling points in runs: first their positions and angles, then
        // the sines and cosines of a whole run, then the sums in order.
        for (int64_t l0 = 0; l0 < k; l0 += kRunLength) {
            const int run = static_cast<int>(std::min<int64_t>(kRunLength, k - l0));
            for (int q = 0; q < run; ++q) {
                ts[q] = start + (static_cast<float>(l0 + q) * p) / kf;
                angles[q] = wd * static_cast<double>(ts[q]);
            }
            sin_cos_many(angles, run, sines, cosines);
            for (int q = 0; q < run; ++q) {
                const float t = ts[q];
                const int64_t e = trunc_to_int(t);
                const float f = t - static_cast<float>(e);
                const float xe = obs(x, e, count);
                const float y = xe + (obs(x, e + 1, count) - xe) * f;
                a = sines[q] * y + a;
                b = cosines[q] * y + b;
            }
        }
        const float va = (a + a) / p;
        const float vb = (b + b) / p;
        vx = vx + va;
        vy = vy + vb;
        s2 = (va * va + s2) + vb * vb;
    }
    const float e = exp_f((vx * vx + vy * vy) / s2);
    prob = 1.0f / e;
}
