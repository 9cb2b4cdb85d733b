#include "cross_products.h"

#include <algorithm>
#include <cstring>

namespace {

// Single-precision lanes; each lane computes exactly what the scalar code
// computes for its entry (a product rounded to float, then a sum rounded to
// float: no fused multiply-add in this build), so the width of the vectors
// changes nothing in the result.
typedef float float4 __attribute__((vector_size(16)));
typedef float float8 __attribute__((vector_size(32)));

// Adds the products of the b observations to entries i .. i + lanes - 1 of
// column j (held at col[i] ..), V being a vector of those lanes.
template <class V>
[[gnu::always_inline]] inline void add_lanes(float* col, const float* dev, const float* dj, std::size_t m,
                                             std::size_t i, std::size_t b) {
    V acc;
    std::memcpy(&acc, col + i, sizeof acc);
    for (std::size_t l = 0; l < b; ++l) {
        V d;
        std::memcpy(&d, dev + l * m + i, sizeof d);
        acc = dj[l] * d + acc;
    }
    std::memcpy(col + i, &acc, sizeof acc);
}

// Adds the products of the b observations to column j (rows 0 .. j at
// col[0] .. col[j]): eight entries at a time where Wide, then four at a
// time, then one at a time. B = b fixes the number of observations at
// compile time (0: b at run time, b <= kCrossBlock).
template <std::size_t B, bool Wide>
[[gnu::always_inline]] inline void add_column(float* col, const float* dev, std::size_t m, std::size_t j,
                                              std::size_t b) {
    if (B != 0) b = B;
    float dj[kCrossBlock];
    for (std::size_t l = 0; l < b; ++l) dj[l] = dev[l * m + j];
    std::size_t i = 0;
    if constexpr (Wide)
        for (; i + 8 <= j + 1; i += 8) add_lanes<float8>(col, dev, dj, m, i, b);
    for (; i + 4 <= j + 1; i += 4) add_lanes<float4>(col, dev, dj, m, i, b);
    for (; i <= j; ++i) {
        float acc = col[i];
        for (std::size_t l = 0; l < b; ++l) acc = dj[l] * dev[l * m + i] + acc;
        col[i] = acc;
    }
}

// One pass of b <= kCrossBlock observations over the triangle. Column j
// starts at out + j(j+1)/2 in packed storage, at out + j*ld otherwise.
template <std::size_t B, bool Wide>
[[gnu::always_inline]] inline void add_pass(float* out, std::size_t ld, bool packed, const float* dev,
                                            std::size_t m, std::size_t b) {
    std::size_t start = 0;
    for (std::size_t j = 0; j < m; ++j) {
        add_column<B, Wide>(out + start, dev, m, j, b);
        start += packed ? j + 1 : ld;
    }
}

template <bool Wide>
[[gnu::always_inline]] inline void add_passes(float* out, std::size_t ld, bool packed, const float* dev,
                                              std::size_t m, std::size_t b) {
    for (std::size_t l0 = 0; l0 < b; l0 += kCrossBlock) {
        const std::size_t count = std::min(kCrossBlock, b - l0);
        const float* d = dev + l0 * m;
        if (count == kCrossBlock)
            add_pass<kCrossBlock, Wide>(out, ld, packed, d, m, count);
        else
            add_pass<0, Wide>(out, ld, packed, d, m, count);
    }
}

void add_baseline(float* out, std::size_t ld, bool packed, const float* dev, std::size_t m, std::size_t b) {
    add_passes<false>(out, ld, packed, dev, m, b);
}

#if defined(__x86_64__)
// The same passes in the eight lanes of AVX (only its separate multiply and
// add, as in the baseline).
[[gnu::target("avx")]] void add_wide(float* out, std::size_t ld, bool packed, const float* dev, std::size_t m,
                                     std::size_t b) {
    add_passes<true>(out, ld, packed, dev, m, b);
}
#endif

void add(float* out, std::size_t ld, bool packed, const float* dev, std::size_t m, std::size_t b,
         CrossLanes lanes) {
#if defined(__x86_64__)
    if (lanes == CrossLanes::wide && cross_wide_available()) {
        add_wide(out, ld, packed, dev, m, b);
        return;
    }
#endif
    add_baseline(out, ld, packed, dev, m, b);
}

CrossLanes best() { return cross_wide_available() ? CrossLanes::wide : CrossLanes::baseline; }

}  // namespace

bool cross_wide_available() {
#if defined(__x86_64__)
    static const bool available = __builtin_cpu_supports("avx");
    return available;
#else
    return false;
#endif
}

void add_cross_products_packed(float* r, const float* dev, std::size_t m, std::size_t b, CrossLanes lanes) {
    add(r, 0, true, dev, m, b, lanes);
}

void add_cross_products(float* c, std::size_t ld, const float* dev, std::size_t m, std::size_t b,
                        CrossLanes lanes) {
    add(c, ld, false, dev, m, b, lanes);
}

void add_cross_products_packed(float* r, const float* dev, std::size_t m, std::size_t b) {
    add(r, 0, true, dev, m, b, best());
}

void add_cross_products(float* c, std::size_t ld, const float* dev, std::size_t m, std::size_t b) {
    add(c, ld, false, dev, m, b, best());
}
