// Eigenvalues and eigenvectors of a real symmetric matrix in packed storage,
// by the cyclic threshold Jacobi method in single precision.
#pragma once

#include <cstdint>

// a: the matrix of order n, its upper triangle column by column (element
//    (i, j), i <= j, counted from 0, at a[i + j(j+1)/2]), n(n+1)/2 values.
//    On return the diagonal holds the eigenvalues, largest first; the
//    off-diagonal places keep what the rotations left there.
// v: n*n values, column-major. Unless mode is 1, column k receives the
//    eigenvector of the k-th returned eigenvalue; with mode 1 it is not touched.
// A negative n counts as 0. Input holding infinities or not-a-numbers still
// ends (the work is bounded); what it leaves in a and v is then undefined.
void eigen(float* a, float* v, int32_t n, int32_t mode);
