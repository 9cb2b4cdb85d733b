// tregr: the regression on the data table, with its reports: descriptive
// blocks to standard error and "reglog.csv", results to the console and the
// log, the intercept and coefficients to "regout.csv".
#pragma once

#include <cstdint>

// stack: n rows of k + 1 values (k independent values, then y), row-major.
// n, k >= 0.
void tregr(const float* stack, int32_t n, int32_t k);
