#include "cross_products.h"

#include <algorithm>
#include <cstring>

namespace {

// Four single-precision lanes; each lane computes exactly what the scalar
// code computes for its entry (a product rounded to float, then a sum rounded
// to float: no fused multiply-add in this build).
typedef float float4 __attribute__((vector_size(16)));

// Adds the products of the b observations to column j (rows 0 .. j at
// col[0] .. col[j]), four entries at a time, then one at a time. B = b fixes
// the number of observations at compile time (0: b at run time, b <= kCrossBlock).
template <std::size_t B>
inline void add_column(float* col, const float* dev, std::size_t m, std::size_t j, std::size_t b) {
    if (B != 0) b = B;
    float dj[kCrossBlock];
    for (std::size_t l = 0; l < b; ++l) dj[l] = dev[l * m + j];
    std::size_t i = 0;
    for (; i + 4 <= j + 1; i += 4) {
        float4 acc;
        std::memcpy(&acc, col + i, sizeof acc);
        for (std::size_t l = 0; l < b; ++l) {
            float4 d;
            std::memcpy(&d, dev + l * m + i, sizeof d);
            acc = dj[l] * d + acc;
        }
        std::memcpy(col + i, &acc, sizeof acc);
    }
    for (; i <= j; ++i) {
        float acc = col[i];
        for (std::size_t l = 0; l < b; ++l) acc = dj[l] * dev[l * m + i] + acc;
        col[i] = acc;
    }
}

// One pass of b <= kCrossBlock observations over the triangle. Column j
// starts at out + j(j+1)/2 in packed storage, at out + j*ld otherwise.
template <std::size_t B>
void add_pass(float* out, std::size_t ld, bool packed, const float* dev, std::size_t m, std::size_t b) {
    std::size_t start = 0;
    for (std::size_t j = 0; j < m; ++j) {
        add_column<B>(out + start, dev, m, j, b);
        start += packed ? j + 1 : ld;
    }
}

void add(float* out, std::size_t ld, bool packed, const float* dev, std::size_t m, std::size_t b) {
    for (std::size_t l0 = 0; l0 < b; l0 += kCrossBlock) {
        const std::size_t count = std::min(kCrossBlock, b - l0);
        const float* d = dev + l0 * m;
        if (count == kCrossBlock)
            add_pass<kCrossBlock>(out, ld, packed, d, m, count);
        else
            add_pass<0>(out, ld, packed, d, m, count);
    }
}

}  // namespace

void add_cross_products_packed(float* r, const float* dev, std::size_t m, std::size_t b) {
    add(r, 0, true, dev, m, b);
}

void add_cross_products(float* c, std::size_t ld, const float* dev, std::size_t m, std::size_t b) {
    add(c, ld, false, dev, m, b);
}
