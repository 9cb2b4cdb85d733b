/*
 * Plain double-precision matrix and statistics routines on row-by-row vectors. solve is the core
 * of the linear part: inverse solves against the identity, and determinant solves against a
 * right-hand side with no columns just to get the pivot product. symmetric_eigen runs cyclic
 * Jacobi sweeps on its own copy and sorts the diagonal they leave. The statistics build from mean
 * up to correlation_matrix.
 */
#include "reference_linalg.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <utility>

namespace sorv_ref {

Matrix identity(std::size_t n) {
    Matrix a(n, Vector(n, 0.0));
    for (std::size_t i = 0; i < n; ++i) a[i][i] = 1.0;
    return a;
}

Matrix transpose(const Matrix& a) {
    const std::size_t rows = a.size(), cols = rows ? a[0].size() : 0;
    Matrix t(cols, Vector(rows));
    for (std::size_t i = 0; i < rows; ++i)
        for (std::size_t j = 0; j < cols; ++j) t[j][i] = a[i][j];
    return t;
}

Matrix multiply(const Matrix& a, const Matrix& b) {
    // Every row of a must have b.size() entries. The i-k-j order walks b and c row by row.
    const std::size_t rows = a.size(), inner = b.size(), cols = inner ? b[0].size() : 0;
    Matrix c(rows, Vector(cols, 0.0));
    for (std::size_t i = 0; i < rows; ++i)
        for (std::size_t k = 0; k < inner; ++k)
            for (std::size_t j = 0; j < cols; ++j) c[i][j] += a[i][k] * b[k][j];
    return c;
}

Matrix solve(Matrix a, Matrix b, double* det) {
    const std::size_t n = a.size();
    double d = 1.0;
    for (std::size_t k = 0; k < n; ++k) {
        std::size_t piv = k;
        // Partial pivoting takes the largest magnitude in column k at or below the diagonal. Each
        // row exchange flips the determinant's sign.
        for (std::size_t i = k + 1; i < n; ++i)
            if (std::fabs(a[i][k]) > std::fabs(a[piv][k])) piv = i;
        if (piv != k) {
            std::swap(a[piv], a[k]);
            std::swap(b[piv], b[k]);
            d = -d;
        }
        // Only an exactly zero pivot counts as singular. Then every entry of b becomes NaN and det
        // is 0.
        if (a[k][k] == 0.0) {
            if (det) *det = 0.0;
            for (Vector& row : b) std::fill(row.begin(), row.end(), std::numeric_limits<double>::quiet_NaN());
            return b;
        }
        d *= a[k][k];
        // Gauss-Jordan: rows above k are cleared too, so a ends up diagonal. Columns before k are
        // already zero, which is why j starts at k.
        for (std::size_t i = 0; i < n; ++i) {
            if (i == k) continue;
            const double f = a[i][k] / a[k][k];
            for (std::size_t j = k; j < n; ++j) a[i][j] -= f * a[k][j];
            for (std::size_t j = 0; j < b[i].size(); ++j) b[i][j] -= f * b[k][j];
        }
    }
    // Traced for a = (2 1; 1 3) and b = (3; 5): the pivots 2 and 2.5 give det 5, and b becomes
    // (1.6; 3.5), which divided by the diagonal is (0.8; 1.4).
    for (std::size_t i = 0; i < n; ++i)
        for (double& x : b[i]) x /= a[i][i];
    if (det) *det = d;
    return b;
}

Matrix inverse(const Matrix& a, double* det) { return solve(a, identity(a.size()), det); }

double determinant(const Matrix& a) {
    double d = 0.0;
    // n rows with no columns: only the pivots and swaps matter, and b stays empty.
    solve(a, Matrix(a.size()), &d);
    return d;
}

Eigen symmetric_eigen(Matrix a) {
    const std::size_t n = a.size();
    Matrix v = identity(n);  // columns: the eigenvectors
    double total = 0.0;      // sum of squares of all elements: rotations keep it
    for (const Vector& row : a)
        for (double x : row) total += x * x;
    // Stops when the off-diagonal squares fall to 1e-30 of the total or after 100 sweeps. A zero
    // matrix stops at once.
    for (int sweep = 0; sweep < 100; ++sweep) {
        double off = 0.0;
        for (std::size_t p = 0; p < n; ++p)
            for (std::size_t q = p + 1; q < n; ++q) off += a[p][q] * a[p][q];
        if (off <= 1e-30 * total) break;
        for (std::size_t p = 0; p < n; ++p) {
            for (std::size_t q = p + 1; q < n; ++q) {
                if (a[p][q] == 0.0) continue;
                const double theta = (a[q][q] - a[p][p]) / (2.0 * a[p][q]);
                // t is the smaller root of t^2 + 2 theta t - 1 = 0, so |t| <= 1 and each rotation
                // turns at most 45 degrees. The column updates and then the row updates make
                // a[p][q] zero.
                const double t = (theta >= 0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
                const double c = 1.0 / std::sqrt(t * t + 1.0), s = t * c;
                for (std::size_t k = 0; k < n; ++k) {  // columns p, q
                    const double kp = a[k][p], kq = a[k][q];
                    a[k][p] = c * kp - s * kq;
                    a[k][q] = s * kp + c * kq;
                }
                for (std::size_t k = 0; k < n; ++k) {  // rows p, q
                    const double pk = a[p][k], qk = a[q][k];
                    a[p][k] = c * pk - s * qk;
                    a[q][k] = s * pk + c * qk;
                }
                // v takes the same rotations, so its columns become the eigenvectors. For (2 1; 1
                // 2): theta is 0 and t is 1, the diagonal becomes (1, 3), and column 1 of v is
                // (1/sqrt2, 1/sqrt2), listed first after the sort.
                for (std::size_t k = 0; k < n; ++k) {
                    const double kp = v[k][p], kq = v[k][q];
                    v[k][p] = c * kp - s * kq;
                    v[k][q] = s * kp + c * kq;
                }
            }
        }
    }
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    // The sort is stable, so equal eigenvalues keep their index order.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) { return a[x][x] > a[y][y]; });
    Eigen e;
    for (std::size_t k : order) {
        e.values.push_back(a[k][k]);
        Vector column(n);
        for (std::size_t i = 0; i < n; ++i) column[i] = v[i][k];
        e.vectors.push_back(column);
    }
    return e;
}

double mean(const Vector& x) {
    double s = 0.0;
    for (double e : x) s += e;
    return s / static_cast<double>(x.size());
}

double standard_deviation(const Vector& x) {
    const double m = mean(x);
    double s = 0.0;
    for (double e : x) s += (e - m) * (e - m);
    // n - 1 is the divisor, so a single value gives 0/0, which is NaN.
    return std::sqrt(s / static_cast<double>(x.size() - 1));
}

double correlation(const Vector& x, const Vector& y) {
    const double mx = mean(x), my = mean(y);
    double sxy = 0.0, sxx = 0.0, syy = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        sxy += (x[i] - mx) * (y[i] - my);
        sxx += (x[i] - mx) * (x[i] - mx);
        syy += (y[i] - my) * (y[i] - my);
    }
    // A constant column makes sxx or syy zero and the result NaN. y must have at least as many
    // entries as x.
    return sxy / std::sqrt(sxx * syy);
}

Matrix correlation_matrix(const Matrix& columns) {
    // Each inner vector holds one column's data, so the result is m by m, and r[i][j] equals
    // r[j][i] bit for bit.
    const std::size_t m = columns.size();
    Matrix r(m, Vector(m));
    for (std::size_t i = 0; i < m; ++i)
        for (std::size_t j = 0; j < m; ++j) r[i][j] = correlation(columns[i], columns[j]);
    return r;
}

}  // namespace sorv_ref
