// Two divisions at once: a/c and b/d. Each quotient is the correctly rounded
// one, as of the single division, so results do not depend on the way; where
// the processor's baseline has two-lane division (SSE2 on x86-64), the two
// share one instruction and the divider's time.
#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

struct Quotients {
    double first, second;
};

// One division after the other: the way on processors without two lanes, and
// the reference the two-lane way is tested against.
inline Quotients pair_div_plain(double a, double c, double b, double d) { return {a / c, b / d}; }

inline Quotients pair_div(double a, double c, double b, double d) {
#if defined(__SSE2__)
    const __m128d q = _mm_div_pd(_mm_set_pd(b, a), _mm_set_pd(d, c));
    return {_mm_cvtsd_f64(q), _mm_cvtsd_f64(_mm_unpackhi_pd(q, q))};
#else
    return pair_div_plain(a, c, b, d);
#endif
}
