// Canonical correlation analysis of a left-hand set of p variables and a
// right-hand set of q variables from their joint correlation matrix.
#pragma once

#include <cstdint>

struct CanorResult {
    // Canonical variates delivered: roots 1..delivered are positive. Outputs
    // of later variates keep what they held (rcoef, lcoef: intermediate values).
    int32_t delivered = 0;
    // The left-hand correlation block is singular (its inverse came back with
    // a zero determinant): nothing after the inversion was computed; roots,
    // wilks, cancorr, chi2 and df are untouched, rcoef and lcoef hold
    // intermediate values.
    bool singular = false;
};

// n: observations (enters only the chi-squares); nleft = p, nright = q, t = p + q.
// r: t(t+1)/2 packed correlations, left-hand variables first; read only.
// roots: q eigenvalues (squared canonical correlations), largest first;
// wilks, cancorr, chi2, df: q values each, per delivered root;
// rcoef: q x q column-major, column i the right-hand weights of variate i;
// lcoef: p x q column-major, column i the left-hand weights of variate i;
// work: max(t*t, p*q + 2*q*q) reals; pivots: 2*p integers (work of the inversion).
// Non-positive counts count as zero.
CanorResult canor(int32_t n, int32_t nleft, int32_t nright, const float* r, float* roots, float* wilks,
                  float* cancorr, float* chi2, int32_t* df, float* rcoef, float* lcoef, float* work,
                  int32_t* pivots);
