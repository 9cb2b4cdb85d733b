// The arithmetic of the regression routine tregr, apart from its reports:
// means, standard deviations and correlations of the independent variables,
// then the least-squares coefficients through the inverted correlation matrix.
// Every stored quantity is single precision, accumulated one term at a time in
// observation order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "cross_products.h"

// The data table: n observations, row i (0-based) at stack[i * (k + 1)],
// holding the k independent values followed by the dependent value y.
//
// Caller-supplied storage, each part at least as long as tregr_work_sizes
// gives for k (the number of independent variables; m = k + 1):
struct TregrWork {
    std::span<float> mean;   // m: the means of the k variables (xbar), then of y (ybar)
    std::span<float> cross;  // m * m, column-major: sums of products of deviations,
                             // upper triangle; (j, j) the sum of squares, column k
                             // the products with the deviations of y
    std::span<float> dev;    // kCrossBlock * m: deviations of the observations of one pass
    std::span<float> corr;   // k * k, column-major: correlations, then their inverse
    std::span<float> sd;     // k: standard deviations
    std::span<float> ssq;    // k: sums of squared deviations
    std::span<float> ry;     // k: correlations with y
    std::span<float> beta;   // k: standardized coefficients
    std::span<float> b;      // k: coefficients
    std::span<float> seb;    // k: standard errors of the coefficients
    std::span<int32_t> prow; // k: work of minv
    std::span<int32_t> pcol; // k: work of minv
};

// The lengths TregrWork needs for k >= 0 independent variables.
struct TregrSizes {
    std::size_t mean, cross, dev, corr, per_variable;  // per_variable: sd to pcol
};
inline TregrSizes tregr_work_sizes(int32_t k) {
    const std::size_t nk = k > 0 ? static_cast<std::size_t>(k) : 0, m = nk + 1;
    return {m, m * m, kCrossBlock * m, nk * nk, nk};
}

// The scalar results written in the report.
struct TregrSummary {
    float b0;    // intercept
    float see;   // standard error of estimate
    float rsq;   // R squared as reported: r * r with r = sqrt(|beta . ry|)
    int32_t df;  // degrees of freedom, n - k - 1
    // minv found the correlation matrix singular (its determinant exactly 0:
    // a constant or collinear variable). corr then holds a partial
    // elimination, not the inverse, and the coefficients are meaningless;
    // they are computed from it all the same.
    bool singular;
};

// Means, sums of squares and cross products, sd, ssq and corr (both
// triangles). Every entry of the storage is overwritten. n, k >= 0. Storage
// shorter than tregr_work_sizes(k) is a fault of the caller, which ends the
// program at once.
void tregr_describe(const float* stack, int32_t n, int32_t k, const TregrWork& w);

// From the results of tregr_describe: inverts corr in place, then the
// coefficients b and their standard errors seb, and the summary. Nothing is
// guarded: zero divisors give infinities or not-a-numbers, and a singular
// matrix goes on as computed (summary.singular says so).
TregrSummary tregr_fit(int32_t n, int32_t k, const TregrWork& w);
