/*
 * Computes the harmonic fits declared in speccalc.h. The series' own sums are formed once per
 * call, and only if some frequency is positive. Each frequency's wave sums come either from a
 * batch of up to lane_count frequencies run side by side in vector lanes, or from wave_sums one at
 * a time when lanes_take refuses it. finish then turns the eight sums into population means,
 * deviations and the two correlations. speccalc is speccalc_many called for a single frequency.
 */
#include "speccalc.h"

#include "series.h"
#include "single.h"
#include "wave_sums.h"

using namespace spectral;

namespace {

// The sums of the series itself, the same for every frequency:
// sx = sx + v, sxx = v*v + sxx in observation order.
struct SeriesSums {
    float sx = 0.0f;
    float sxx = 0.0f;
};

// obs reads 0 for an index outside the store, so first and last may lie beyond the series.
SeriesSums series_sums(std::span<const float> x, int64_t lo, int64_t hi) {
    float sx = 0.0f, sxx = 0.0f;
    for (int64_t i = lo; i <= hi; ++i) {
        const float v = obs(x, i, hi);
        sx = sx + v;
        sxx = v * v + sxx;
    }
    return {sx, sxx};
}

// Means, standard deviations (population form) and the two correlations.
SpecFit finish(float freq, float m, const SeriesSums& x, const WaveSums& w) {
    SpecFit f;
    f.period = 1.0f / freq;
    const float mx = x.sx / m;
    const float ms = w.ss / m;
    const float mc = w.sc / m;
    // A constant series makes sdx zero, so the correlations become 0/0 and come out as not a
    // number rather than stopping the run.
    const float sdx = sqrt_f(x.sxx / m - mx * mx);
    const float sds = sqrt_f(w.sss / m - ms * ms);
    const float sdc = sqrt_f(w.scc / m - mc * mc);
    f.csin = ((w.sxs / m - mx * ms) / sdx) / sds;
    f.ccos = ((w.sxc / m - mx * mc) / sdx) / sdc;
    f.amp = sqrt_f(f.csin * f.csin + f.ccos * f.ccos);
    return f;
}

}  // namespace

void speccalc_many(std::span<const float> x, int32_t first, int32_t last, std::span<const float> freq,
                   std::span<SpecFit> fit) {
    const Lanes lanes = best_lanes();
    const int width = lane_count(lanes);
    // The count is formed in 64 bits, so last - first + 1 cannot overflow int32.
    const float m = static_cast<float>(int64_t{last} - first + 1);
    SeriesSums sums;
    bool summed = false;
    std::size_t k = 0;
    while (k < freq.size()) {
        // The next lanes' worth of fits that the lanes take; the others are
        // fitted one by one on the way.
        std::size_t index[kMaxLanes];
        float w[kMaxLanes];
        int count = 0;
        for (; k < freq.size() && count < width; ++k) {
            fit[k] = SpecFit{};
            // A frequency of zero or below keeps the all-zero fit. Not a number passes this test,
            // and since lanes_take refuses non-finite angles it is fitted by wave_sums.
            if (freq[k] <= 0.0f) continue;
            // The series sums are formed at most once per call and only when a frequency needs
            // them.
            if (!summed) {
                sums = series_sums(x, first, last);
                summed = true;
            }
            const float wk = freq[k] * two_pi;
            if (lanes_take(wk, first, last)) {
                index[count] = k;
                w[count] = wk;
                ++count;
            } else {
                fit[k] = finish(freq[k], m, sums, wave_sums(x, first, last, wk));
            }
        }
        // The batch can be empty when every frequency in it was zero or fitted one by one; k has
        // still moved on, so the loop advances.
        if (count == 0) continue;
        WaveSums lane_sums[kMaxLanes];
        wave_sums_lanes(x, first, last, w, count, lane_sums, lanes);
        for (int l = 0; l < count; ++l) fit[index[l]] = finish(freq[index[l]], m, sums, lane_sums[l]);
    }
}

void speccalc(std::span<const float> x, int32_t first, int32_t last, float freq, float& period, float& csin,
              float& ccos, float& amp) {
    SpecFit f;
    speccalc_many(x, first, last, std::span<const float>(&freq, 1), std::span<SpecFit>(&f, 1));
    period = f.period;
    csin = f.csin;
    ccos = f.ccos;
    amp = f.amp;
}
