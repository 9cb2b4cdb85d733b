#include "eigen.h"

#include <cmath>
#include <cstddef>
#include <utility>

#include "single.h"

namespace {

// Position of element (i, j), i <= j, both from 0, in packed storage.
inline std::size_t packed(std::size_t i, std::size_t j) { return i + j * (j + 1) / 2; }

// At one threshold a matrix of finite, moderate values needs a handful of
// sweeps. Values whose squares overflow can make a rotation leave its element
// unchanged, which would sweep for ever; past this many sweeps the threshold
// is lowered as if the last sweep had rotated nothing.
constexpr int kMaxSweepsPerThreshold = 100;

// Annihilates element (l, m), l < m, by one plane rotation of a (and of the
// columns l, m of v unless vectors is false).
void rotate(float* a, float* v, std::size_t n, std::size_t l, std::size_t m, bool vectors) {
    const std::size_t ll = packed(l, l);
    const std::size_t mm = packed(m, m);
    const std::size_t lm = packed(l, m);
    const float all = a[ll];
    const float amm = a[mm];
    const float alm = a[lm];

    const float x = 0.5f * (all - amm);
    float y = -alm / sqrt_f(alm * alm + x * x);
    if (x < 0.0f) y = -y;
    const float sine = y / sqrt_f(2.0f * (1.0f + sqrt_f(1.0f - y * y)));
    const float sine2 = sine * sine;
    const float cosine = sqrt_f(1.0f - sine2);
    const float cosine2 = cosine * cosine;
    const float sc = sine * cosine;

    for (std::size_t i = 0; i < n; ++i) {
        if (i == l || i == m) continue;
        const std::size_t il = i < l ? packed(i, l) : packed(l, i);
        const std::size_t im = i < m ? packed(i, m) : packed(m, i);
        const float t = a[il] * cosine - a[im] * sine;
        a[im] = a[il] * sine + a[im] * cosine;
        a[il] = t;
    }
    if (vectors) {
        float* vl = v + l * n;
        float* vm = v + m * n;
        for (std::size_t i = 0; i < n; ++i) {
            const float t = vl[i] * cosine - vm[i] * sine;
            vm[i] = vl[i] * sine + vm[i] * cosine;
            vl[i] = t;
        }
    }
    const float t = 2.0f * alm * sc;
    a[ll] = all * cosine2 + amm * sine2 - t;
    a[mm] = all * sine2 + amm * cosine2 + t;
    a[lm] = (all - amm) * sc + alm * (cosine2 - sine2);
}

// Sorts the diagonal into descending order, exchanging the columns of v along.
void sort_descending(float* a, float* v, std::size_t n, bool vectors) {
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i; j < n; ++j) {
            float& ai = a[packed(i, i)];
            float& aj = a[packed(j, j)];
            if (!(ai < aj)) continue;
            std::swap(ai, aj);
            if (vectors) {
                for (std::size_t k = 0; k < n; ++k) std::swap(v[i * n + k], v[j * n + k]);
            }
        }
    }
}

}  // namespace

void eigen(float* a, float* v, int32_t n_in, EigenMode mode) {
    const std::size_t n = n_in > 0 ? static_cast<std::size_t>(n_in) : 0;
    const bool vectors = mode == EigenMode::values_and_vectors;

    if (vectors) {
        for (std::size_t k = 0; k < n; ++k) {
            for (std::size_t i = 0; i < n; ++i) v[k * n + i] = i == k ? 1.0f : 0.0f;
        }
    }

    float s = 0.0f;
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j) {
            const float e = a[packed(i, j)];
            s = s + e * e;
        }
    }

    // Already diagonal: straight to the sort. A not-a-number goes on.
    if (!(s <= 0.0f)) {
        const float fn = static_cast<float>(n);
        const float norm = 1.414f * sqrt_f(s);
        const float final_thr = norm * 1.0e-6f / fn;
        float thr = norm;
        // A not-a-number threshold fails every comparison: no element is
        // rotated and the stage test below ends the iteration.
        do {
            thr = thr / fn;
            for (int sweep = 0; sweep < kMaxSweepsPerThreshold; ++sweep) {
                bool rotated = false;
                for (std::size_t l = 0; l + 1 < n; ++l) {
                    for (std::size_t m = l + 1; m < n; ++m) {
                        if (std::fabs(a[packed(l, m)]) >= thr) {
                            rotated = true;
                            rotate(a, v, n, l, m, vectors);
                        }
                    }
                }
                if (!rotated) break;
            }
        } while (thr > final_thr);
    }

    sort_descending(a, v, n, vectors);
}
