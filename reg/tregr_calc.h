// The arithmetic of the regression routine tregr, apart from its reports:
// means, standard deviations and correlations of the independent variables,
// then the least-squares coefficients through the inverted correlation matrix.
// Every stored quantity is single precision, accumulated one term at a time in
// observation order.
#pragma once

#include <cstdint>

#include "cross_products.h"

// The data table: n observations, row i (0-based) at stack[i * (k + 1)],
// holding the k independent values followed by the dependent value y.
//
// Caller-supplied storage (sizes in entries; k = number of independent
// variables, m = k + 1):
struct TregrWork {
    float* mean;   // m: the means of the k variables (xbar), then of y (ybar)
    float* cross;  // m * m, column-major: sums of products of deviations,
                   // upper triangle; (j, j) the sum of squares, column k
                   // the products with the deviations of y
    float* dev;    // kCrossBlock * m: deviations of the observations of one pass
    float* corr;   // k * k, column-major: correlations, then their inverse
    float* sd;     // k: standard deviations
    float* ssq;    // k: sums of squared deviations
    float* ry;     // k: correlations with y
    float* beta;   // k: standardized coefficients
    float* b;      // k: coefficients
    float* seb;    // k: standard errors of the coefficients
    int32_t* prow; // k: work of minv
    int32_t* pcol; // k: work of minv
};

// The scalar results written in the report.
struct TregrSummary {
    float b0;    // intercept
    float see;   // standard error of estimate
    float rsq;   // R squared as reported: r * r with r = sqrt(|beta . ry|)
    int32_t df;  // degrees of freedom, n - k - 1
};

// Means, sums of squares and cross products, sd, ssq and corr (both
// triangles). Every entry of the storage is overwritten. n, k >= 0.
void tregr_describe(const float* stack, int32_t n, int32_t k, const TregrWork& w);

// From the results of tregr_describe: inverts corr in place, then the
// coefficients b and their standard errors seb, and the summary. Nothing is
// guarded: zero divisors give infinities or not-a-numbers.
TregrSummary tregr_fit(int32_t n, int32_t k, const TregrWork& w);
