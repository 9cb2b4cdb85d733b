// Eigenvalues and eigenvectors of b^-1 a for symmetric a and symmetric
// positive definite b (the problem a x = lambda b x), without inverting b.
#pragma once

#include <cstdint>

// a, b: m x m column-major, both triangles; both are consumed as work space.
// roots: m eigenvalues, largest first; vecs: m x m column-major, column k the
// unit-length eigenvector of roots[k]. Non-positive m counts as zero.
void nroot(int32_t m, float* a, float* b, float* roots, float* vecs);
