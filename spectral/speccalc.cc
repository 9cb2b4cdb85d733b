#include "speccalc.h"

#include <algorithm>

#include "series.h"
#include "sin_cos_run.h"
#include "single.h"

using namespace spectral;

void speccalc(std::span<const float> x, int32_t first, int32_t last, float freq, float& period, float& csin,
              float& ccos, float& amp) {
    period = 0.0f;
    csin = 0.0f;
    ccos = 0.0f;
    amp = 0.0f;
    if (freq <= 0.0f) return;

    period = 1.0f / freq;
    const int64_t lo = first;
    const int64_t hi = last;
    const float m = static_cast<float>(hi - lo + 1);
    const float w = freq * two_pi;
    const double wd = static_cast<double>(w);

    float sx = 0.0f, sxx = 0.0f, ss = 0.0f, sss = 0.0f, sc = 0.0f, scc = 0.0f, sxs = 0.0f, sxc = 0.0f;
    float sines[kRunLength], cosines[kRunLength];
    for (int64_t start = lo; start <= hi; start += kRunLength) {
        const int count = static_cast<int>(std::min<int64_t>(kRunLength, hi - start + 1));
        // The angles (i - 1) * w count from observation 1, whatever the first
        // one used.
        sin_cos_run(static_cast<double>(start - 1), wd, count, sines, cosines);
        for (int j = 0; j < count; ++j) {
            const float v = obs(x, start + j, hi);
            const float s = sines[j];
            const float c = cosines[j];
            sx = sx + v;
            sxx = v * v + sxx;
            ss = ss + s;
            sss = s * s + sss;
            sc = sc + c;
            scc = c * c + scc;
            sxs = v * s + sxs;
            sxc = v * c + sxc;
        }
    }

    const float mx = sx / m;
    const float ms = ss / m;
    const float mc = sc / m;
    const float sdx = sqrt_f(sxx / m - mx * mx);
    const float sds = sqrt_f(sss / m - ms * ms);
    const float sdc = sqrt_f(scc / m - mc * mc);
    csin = ((sxs / m - mx * ms) / sdx) / sds;
    ccos = ((sxc / m - mx * mc) / sdx) / sdc;
    amp = sqrt_f(csin * csin + ccos * ccos);
}
