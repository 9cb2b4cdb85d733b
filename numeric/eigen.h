// Eigenvalues and eigenvectors of a real symmetric matrix in packed storage,
// by the cyclic threshold Jacobi method in single precision.
#pragma once

#include <cstdint>

// What eigen delivers: the eigenvalues with their eigenvectors, or the
// eigenvalues alone (v then is not touched).
enum class EigenMode { values_and_vectors, values_only };

// a: the matrix of order n, its upper triangle column by column (element
//    (i, j), i <= j, counted from 0, at a[i + j(j+1)/2]), n(n+1)/2 values.
//    On return the diagonal holds the eigenvalues, largest first; the
//    off-diagonal places keep what the rotations left there.
// v: n*n values, column-major. With values_and_vectors column k receives the
//    eigenvector of the k-th returned eigenvalue; with values_only it is not
//    touched (and may be null).
// A negative n counts as 0. Input holding infinities or not-a-numbers still
// ends (the work is bounded); what it leaves in a and v is then undefined.
void eigen(float* a, float* v, int32_t n, EigenMode mode);
