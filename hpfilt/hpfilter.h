// The Hodrick-Prescott trend of a series, by a forward and a backward
// recursion over a two-value state (a Kalman-smoother form of the solution).
#pragma once

#include <cstdint>

// What the filter keeps between calls: the smoothing parameter and the number
// of observations for which the work table was last computed (none yet: 0, 0).
// The caller holds it, with the work table it describes.
struct HpfiltState {
    double lambda = 0.0;
    int32_t n = 0;
};

// y(1..n) the series; d(1..n) receives y minus the trend and t(1..n) the
// trend; v is the work table of 3 columns with leading dimension ldv >= n
// (column k of row i at (k-1)*ldv + i, counted from 1), rows 3..n set here.
// reuse = 1 keeps the work table when state says it was computed for the
// same n and lambda; otherwise it is computed and state records n and lambda.
// Where the work table is not finite and lambda >= 0 (lambda = 0, or below
// about 1.1e-16), t is the series, the trend's limit as lambda goes to 0, and
// d is y - t. Needs n >= 2.
void hpfilt(const double* y, double* d, double* t, double* v, int32_t ldv, int32_t n, double lambda,
            int16_t reuse, HpfiltState& state);

// The same t and d as hpfilt, bit for bit, for a caller that keeps no work
// table. The table's recursion depends on n and lambda alone, and its state
// soon repeats (for the usual lambdas it settles to one row within a few
// hundred rows): only the rows up to the first repeat are computed and
// stored, in work (room for 3 * (n - 2) values, its content unspecified on
// return), and the passes read the later rows from them. Needs n >= 2.
void hpfilt_trend(const double* y, double* d, double* t, double* work, int32_t n, double lambda);
