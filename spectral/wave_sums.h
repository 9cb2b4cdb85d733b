// The sums of the harmonic fit that depend on the frequency, one fit at a
// time or several side by side in the lanes of a vector.
#pragma once

#include <cstdint>
#include <span>

namespace spectral {

// The sums of one fit over observations i = first..last, each a
// single-precision sum taken in observation order, with v = x(i) and s, c
// the sine and cosine of the angle (i - 1) * w rounded to single precision:
// ss = ss + s, sss = s*s + sss, sc = sc + c, scc = c*c + scc,
// sxs = v*s + sxs, sxc = v*c + sxc.
struct WaveSums {
    float ss = 0.0f, sss = 0.0f, sc = 0.0f, scc = 0.0f, sxs = 0.0f, sxc = 0.0f;
};

// One fit, for any angle step w. The series is x(1) = x[0] on; an
// observation outside the store reads as 0.
WaveSums wave_sums(std::span<const float> x, int32_t first, int32_t last, float w);

// The vector code that runs fits side by side: the baseline one (SSE2, four
// lanes) on every processor, the wide one (AVX2, eight lanes) where the
// processor has it. Both give every fit exactly the sums of wave_sums.
enum class Lanes { baseline, wide };
inline constexpr int kMaxLanes = 8;
int lane_count(Lanes lanes);
bool wide_lanes_available();
// The wide lanes where available, else the baseline.
Lanes best_lanes();

// Whether the lanes take a fit of angle step w over first..last: w is finite
// and every angle (i - 1) * w (and j * w for the first steps of a block) is
// exact in double precision and within the range of the approximation.
bool lanes_take(float w, int32_t first, int32_t last);

// out[l] := wave_sums(x, first, last, w[l]) for l = 0 .. count - 1, with
// count <= lane_count(lanes) and every w[l] taken by lanes_take. The wide
// lanes asked for on a processor without them are the baseline ones.
void wave_sums_lanes(std::span<const float> x, int32_t first, int32_t last, const float* w, int count,
                     WaveSums* out, Lanes lanes);

}  // namespace spectral
