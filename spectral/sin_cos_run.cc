#include "sin_cos_run.h"

#include <cmath>
#include <cstdint>

#include "sin_cos_approx.h"
#include "single.h"

namespace spectral {

void sin_cos_many(const double* a, int count, float* s, float* c) {
    // The approximations of all angles at once, so that the compiler can run
    // them side by side; two vector steps at a time, as the polynomials are
    // chains of dependent operations and interleaving two of them keeps the
    // processor busy.
    double ps[kRunLength], pc[kRunLength];
#pragma GCC unroll 2
    for (int j = 0; j < count; ++j) approx_sin_cos<double, uint64_t>(a[j], ps[j], pc[j]);
    for (int j = 0; j < count; ++j) {
        const bool fast = std::fabs(a[j]) <= kApproxLimit;
        // Near a rounding boundary (rare, and always for a zero result), out
        // of range or not a number: sin_f and cos_f decide.
        if (!(fast && decided(ps[j], s[j]))) s[j] = sin_f(a[j]);
        if (!(fast && decided(pc[j], c[j]))) c[j] = cos_f(a[j]);
    }
}

void sin_cos_run(double base, double w, int count, float* s, float* c) {
    double a[kRunLength];
    for (int j = 0; j < count; ++j) a[j] = (base + static_cast<double>(j)) * w;
    sin_cos_many(a, count, s, c);
}

}  // namespace spectral
