// minv: in-place inverse of a general square matrix of single-precision reals
// by Gauss-Jordan elimination with complete pivoting, with the determinant as
// a by-product.
#pragma once

#include <cstdint>

// a: the n x n matrix, column-major (element (i, j), 0-based, at a[j*n + i]);
// replaced by its inverse. det: the determinant of the entry matrix, exactly 0
// when a step finds its whole trailing submatrix zero (a then holds a partial
// elimination). prow, pcol: n work entries each, receiving the pivot row and
// column of every step. n <= 0 changes nothing and gives det = 1.
// Allocates nothing and keeps no state.
void minv(float* a, int32_t n, float& det, int32_t* prow, int32_t* pcol);
