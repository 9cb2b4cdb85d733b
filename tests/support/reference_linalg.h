// Double-precision reference computations for the tests: plain textbook
// algorithms, sharing no code with the suite's own single-precision
// routines, so that a fault in those cannot hide in the expected values.
#pragma once

#include <cstddef>
#include <vector>

namespace sorv_ref {

using Vector = std::vector<double>;
using Matrix = std::vector<Vector>;  // row by row

Matrix identity(std::size_t n);
Matrix transpose(const Matrix& a);
Matrix multiply(const Matrix& a, const Matrix& b);

// Solves A X = B (B has as many rows as A) by Gauss-Jordan elimination with
// partial pivoting, and gives det A through `det` when asked. A singular A
// (a zero pivot) gives det 0 and a solution of not-a-numbers.
Matrix solve(Matrix a, Matrix b, double* det = nullptr);
Matrix inverse(const Matrix& a, double* det = nullptr);
double determinant(const Matrix& a);

// Eigenvalues of a symmetric matrix in descending order, and vectors[k] the
// unit eigenvector of values[k] (its sign as the rotations leave it): cyclic
// Jacobi rotations on the full matrix, in the tangent form.
struct Eigen {
    Vector values;
    Matrix vectors;
};
Eigen symmetric_eigen(Matrix a);

// Statistics of data columns.
double mean(const Vector& x);
double standard_deviation(const Vector& x);  // the sample's: divided by n - 1
double correlation(const Vector& x, const Vector& y);
Matrix correlation_matrix(const Matrix& columns);

}  // namespace sorv_ref
