#include "wave_sums.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "series.h"
#include "sin_cos_approx.h"
#include "sin_cos_run.h"
#include "single.h"

namespace spectral {

WaveSums wave_sums(std::span<const float> x, int32_t first, int32_t last, float w) {
    const int64_t lo = first;
    const int64_t hi = last;
    const double wd = static_cast<double>(w);
    float ss = 0.0f, sss = 0.0f, sc = 0.0f, scc = 0.0f, sxs = 0.0f, sxc = 0.0f;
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
            ss = ss + s;
            sss = s * s + sss;
            sc = sc + c;
            scc = c * c + scc;
            sxs = v * s + sxs;
            sxc = v * c + sxc;
        }
    }
    return {ss, sss, sc, scc, sxs, sxc};
}

// The lanes. Each lane runs one fit through exactly the operations of
// wave_sums, in single precision and in the same order; only the sines and
// cosines are found another way, and they are the same floats:
//
// The observations are taken in blocks of kBlock. For a block from
// observation `start`, with A = (start - 1) * w and B = j * w, both exact in
// double (lanes_take), the angle of observation start + j is A + B exactly,
// and
//   sin(A + B) = sin A cos B + cos A sin B,  cos(A + B) = cos A cos B - sin A sin B.
// sin A, cos A come from approx_sin_cos once per block, sin B, cos B from a
// table made once per fit; each of the four is within e = kApproxError of its
// exact value. The two products and the sum, rounded, are then within
// 2*sqrt(2)*e + 2*e*e of the exact sine (cosine) of A + B before rounding,
// and the three roundings add at most 2u (|p1| + |p2| <= (1 + 2e)^2 by
// Cauchy-Schwarz, u = 2^-53): under 3.1e-15 in all, inside the 4e-15 that
// kDecideMargin is made for. A value the margin does not decide (near a
// rounding boundary between two floats, or a result near zero) is asked of
// sin_f or cos_f, at the same double-precision angle.

namespace {

// Observations per block: one seed per 64 observations, and a table of 64
// steps per fit (8 KB for eight lanes) that stays in the first-level cache.
constexpr int kBlock = 64;

bool fits_range(int64_t k, double w) {
    const int64_t mag = k < 0 ? -k : k;
    return mag < (int64_t{1} << 29) && static_cast<double>(mag) * std::fabs(w) <= kApproxLimit;
}

// The observations start .. start + n - 1 (all at most hi): straight from the
// store when they all lie in it, else copied with obs's zeros into buf.
const float* block_values(std::span<const float> x, int64_t start, int n, int64_t hi, float* buf) {
    const int64_t end = start + n - 1;
    if (start >= 1 && end <= hi && static_cast<uint64_t>(end) <= x.size()) return x.data() + (start - 1);
    for (int j = 0; j < n; ++j) buf[j] = obs(x, start + j, hi);
    return buf;
}

// The roundings of the lanes at observation index + 1 that the margin did
// not decide: the approximations are formed again, lane by lane with the
// same operations, and sin_f and cos_f decide where the margin does not.
[[gnu::noinline]] void settle_open(int lanes, int64_t index, const float* w, const double* s0, const double* c0,
                                   const double* tc, const double* ts, float* s, float* c) {
    for (int l = 0; l < lanes; ++l) {
        const double a = static_cast<double>(index) * static_cast<double>(w[l]);
        if (!decided(s0[l] * tc[l] + c0[l] * ts[l], s[l])) s[l] = sin_f(a);
        if (!decided(c0[l] * tc[l] - s0[l] * ts[l], c[l])) c[l] = cos_f(a);
    }
}

// The vectors of L lanes: doubles, their bits, floats, and the bits of floats.
template <int L>
struct Vec {
    typedef double D __attribute__((vector_size(8 * L)));
    typedef uint64_t U __attribute__((vector_size(8 * L)));
    typedef float F __attribute__((vector_size(4 * L)));
    typedef int32_t M __attribute__((vector_size(4 * L)));
};

// Whether any lane of a comparison's result is set (once per block).
template <class M>
[[gnu::always_inline]] inline bool any_lane(const M& m) {
    uint64_t words[sizeof(M) / 8];
    std::memcpy(words, &m, sizeof m);
    uint64_t all = 0;
    for (uint64_t word : words) all |= word;
    return all != 0;
}

// The running sums of the lanes.
template <int L>
struct Acc {
    using F = typename Vec<L>::F;
    F ss = {}, sss = {}, sc = {}, scc = {}, sxs = {}, sxc = {};
};

// One observation of a block: s, c := the approximated sines and cosines
// rounded with the margin below; `open` is nonzero in the lanes whose
// rounding the margin does not decide. The two ends are compared by their
// bits, which differ wherever their values do (and for zeros of opposite
// signs, which only sends such a value to sin_f or cos_f).
template <int L>
[[gnu::always_inline]] inline void round_step(const typename Vec<L>::D& s0, const typename Vec<L>::D& c0,
                                              const typename Vec<L>::D& tc, const typename Vec<L>::D& ts,
                                              typename Vec<L>::F& s, typename Vec<L>::F& c,
                                              typename Vec<L>::M& open) {
    using D = typename Vec<L>::D;
    using F = typename Vec<L>::F;
    using M = typename Vec<L>::M;
    const D sd = s0 * tc + c0 * ts;
    const D cd = c0 * tc - s0 * ts;
    s = __builtin_convertvector(sd - kDecideMargin, F);
    c = __builtin_convertvector(cd - kDecideMargin, F);
    const F s_high = __builtin_convertvector(sd + kDecideMargin, F);
    const F c_high = __builtin_convertvector(cd + kDecideMargin, F);
    open = (__builtin_bit_cast(M, s) ^ __builtin_bit_cast(M, s_high)) |
           (__builtin_bit_cast(M, c) ^ __builtin_bit_cast(M, c_high));
}

// The sums of wave_sums, in its order, in every lane.
template <int L>
[[gnu::always_inline]] inline void add_step(Acc<L>& a, const typename Vec<L>::F& s, const typename Vec<L>::F& c,
                                            float v) {
    a.ss = a.ss + s;
    a.sss = s * s + a.sss;
    a.sc = a.sc + c;
    a.scc = c * c + a.scc;
    a.sxs = v * s + a.sxs;
    a.sxc = v * c + a.sxc;
}

// The lanes' fits over observations lo..hi; the code is the same for both
// lane widths, compiled once for each instruction set.
template <int L>
[[gnu::always_inline]] inline void lanes_kernel(std::span<const float> x, int64_t lo, int64_t hi, const float* w,
                                                int count, WaveSums* out) {
    using D = typename Vec<L>::D;
    using U = typename Vec<L>::U;
    using F = typename Vec<L>::F;
    using M = typename Vec<L>::M;
    // Lanes without a fit of their own repeat the first one.
    float wl[L];
    D wd;
    for (int l = 0; l < L; ++l) {
        wl[l] = w[l < count ? l : 0];
        wd[l] = static_cast<double>(wl[l]);
    }
    Acc<L> acc;
    if (hi >= lo) {
        const int steps = static_cast<int>(std::min<int64_t>(kBlock, hi - lo + 1));
        D tc[kBlock], ts[kBlock];
        for (int j = 0; j < steps; ++j) approx_sin_cos<D, U>(static_cast<double>(j) * wd, ts[j], tc[j]);
        float buf[kBlock];
        for (int64_t start = lo; start <= hi; start += kBlock) {
            const int n = static_cast<int>(std::min<int64_t>(kBlock, hi - start + 1));
            D s0, c0;
            approx_sin_cos<D, U>(static_cast<double>(start - 1) * wd, s0, c0);
            const float* v = block_values(x, start, n, hi, buf);
            // The block on the assumption that the margin decides every
            // rounding; where it does not, the block is done again from the
            // sums before it, asking sin_f and cos_f at each open step.
            const Acc<L> before = acc;
            M any_open = {};
            for (int j = 0; j < n; ++j) {
                F s, c;
                M open;
                round_step<L>(s0, c0, tc[j], ts[j], s, c, open);
                any_open |= open;
                add_step<L>(acc, s, c, v[j]);
            }
            if (!any_lane(any_open)) [[likely]]
                continue;
            acc = before;
            for (int j = 0; j < n; ++j) {
                F s, c;
                M open;
                round_step<L>(s0, c0, tc[j], ts[j], s, c, open);
                if (any_lane(open)) {
                    double s0a[L], c0a[L], tca[L], tsa[L];
                    float sf[L], cf[L];
                    std::memcpy(s0a, &s0, sizeof s0a);
                    std::memcpy(c0a, &c0, sizeof c0a);
                    std::memcpy(tca, &tc[j], sizeof tca);
                    std::memcpy(tsa, &ts[j], sizeof tsa);
                    settle_open(L, start + j - 1, wl, s0a, c0a, tca, tsa, sf, cf);
                    std::memcpy(&s, sf, sizeof sf);
                    std::memcpy(&c, cf, sizeof cf);
                }
                add_step<L>(acc, s, c, v[j]);
            }
        }
    }
    for (int l = 0; l < count; ++l)
        out[l] = {acc.ss[l], acc.sss[l], acc.sc[l], acc.scc[l], acc.sxs[l], acc.sxc[l]};
}

void lanes_baseline(std::span<const float> x, int64_t lo, int64_t hi, const float* w, int count, WaveSums* out) {
    lanes_kernel<4>(x, lo, hi, w, count, out);
}

#if defined(__x86_64__)
[[gnu::target("avx2")]] void lanes_wide(std::span<const float> x, int64_t lo, int64_t hi, const float* w, int count,
                                        WaveSums* out) {
    lanes_kernel<8>(x, lo, hi, w, count, out);
}
#endif

}  // namespace

int lane_count(Lanes lanes) { return lanes == Lanes::wide ? 8 : 4; }

bool wide_lanes_available() {
#if defined(__x86_64__)
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
#else
    return false;
#endif
}

Lanes best_lanes() { return wide_lanes_available() ? Lanes::wide : Lanes::baseline; }

bool lanes_take(float w, int32_t first, int32_t last) {
    if (!std::isfinite(w)) return false;
    const double wd = static_cast<double>(w);
    return fits_range(kBlock - 1, wd) && fits_range(int64_t{first} - 1, wd) && fits_range(int64_t{last} - 1, wd);
}

void wave_sums_lanes(std::span<const float> x, int32_t first, int32_t last, const float* w, int count,
                     WaveSums* out, Lanes lanes) {
#if defined(__x86_64__)
    if (lanes == Lanes::wide && wide_lanes_available()) {
        lanes_wide(x, first, last, w, count, out);
        return;
    }
#endif
    lanes_baseline(x, first, last, w, count, out);
}

}  // namespace spectral
