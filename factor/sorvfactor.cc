// sorvfactor: principal components. Reads m variables of n observations from
// "factorin.csv", writes their means, standard deviations, correlations and
// the eigenvalues of the correlation matrix to "factorlog.csv" (and most of it
// to standard error), and to "factorout.csv" the intercept and coefficients
// that turn an observation into its standardised score on each component.
// Everything is computed in single precision.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "cross_products.h"
#include "eigen.h"
#include "recio.h"
#include "single.h"
#include "sorvfactor_help.h"

namespace {

constexpr int32_t kStdErr = 0;
constexpr int32_t kIn = 11;
constexpr int32_t kOut = 12;
constexpr int32_t kLog = 13;

// Up to this many variables the correlation rows also go to standard error.
constexpr std::size_t kMaxConsoleCorrelations = 8;

WriteItem values(const float* p, std::size_t count) { return WriteItem(std::span<const float>(p, count)); }

// All stores of a run, sized from the counts read.
struct Stores {
    std::size_t m = 0;  // variables
    std::size_t n = 0;  // observations
    Store<float> x;     // observation i, variable j at x[i*m + j]
    Store<float> mean;
    Store<float> sd;
    Store<float> ss;    // sums of squares, later the eigenvalues
    Store<float> r;     // correlations, packed: (b, a), b <= a, at a(a+1)/2 + b
    Store<float> v;     // eigenvectors, column-major m x m
    Store<float> w;     // the coefficients of one component
    Store<float> dev;   // deviations of kCrossBlock observations from the means
};

// Reads the counts and the observations; every store is taken before the
// observations are read, so an input too large to hold fails at once.
void read_input(Stores& s) {
    open_unit(kIn, "factorin.csv");
    int32_t m = 0;
    int32_t n = 0;
    read_list(kIn, {&m, &n});
    s.m = m > 0 ? static_cast<std::size_t>(m) : 0;
    s.n = n > 0 ? static_cast<std::size_t>(n) : 0;
    const uint64_t m64 = s.m;
    s.x = Store<float>(store_count({n, m}));
    s.mean = Store<float>(m64);
    s.sd = Store<float>(m64);
    s.ss = Store<float>(m64);
    s.r = Store<float>(m64 * (m64 + 1) / 2);
    s.v = Store<float>(store_count({m, m}));
    s.w = Store<float>(m64);
    s.dev = Store<float>(m64 * kCrossBlock);
    for (std::size_t i = 0; i < s.n; ++i) {
        read_list(kIn, {ReadItem(std::span<float>(s.x.data() + i * s.m, s.m))});
    }
}

// Means, standard deviations and the packed correlation matrix. Each sum runs
// over the observations in order; the passes visit observations in the outer
// loop only because the observations are stored row by row.
void correlate(Stores& s) {
    const std::size_t m = s.m;
    const float fn = static_cast<float>(s.n);
    const float fn1 = static_cast<float>(static_cast<int64_t>(s.n) - 1);
    float* mean = s.mean.data();
    float* ss = s.ss.data();
    float* r = s.r.data();
    float* dev = s.dev.data();

    for (std::size_t i = 0; i < s.n; ++i) {
        const float* row = s.x.data() + i * m;
        for (std::size_t j = 0; j < m; ++j) mean[j] = mean[j] + row[j];
    }
    for (std::size_t j = 0; j < m; ++j) mean[j] = mean[j] / fn;

    for (std::size_t i = 0; i < s.n; ++i) {
        const float* row = s.x.data() + i * m;
        for (std::size_t j = 0; j < m; ++j) {
            const float d = row[j] - mean[j];
            ss[j] = ss[j] + d * d;
        }
    }
    for (std::size_t j = 0; j < m; ++j) s.sd[j] = sqrt_f(ss[j] / fn1);

    // Cross-products, a pass of kCrossBlock observations at a time.
    for (std::size_t i0 = 0; i0 < s.n; i0 += kCrossBlock) {
        const std::size_t b = std::min(kCrossBlock, s.n - i0);
        for (std::size_t q = 0; q < b; ++q) {
            const float* row = s.x.data() + (i0 + q) * m;
            for (std::size_t j = 0; j < m; ++j) dev[q * m + j] = row[j] - mean[j];
        }
        add_cross_products_packed(r, dev, m, b);
    }
    for (std::size_t a = 0; a < m; ++a) {
        float* col = r + a * (a + 1) / 2;
        for (std::size_t b = 0; b <= a; ++b) col[b] = col[b] / (s.sd[a] * s.sd[b] * fn1);
    }
}

// Means, standard deviations and correlation rows, to the log and the console.
void write_moments(const Stores& s) {
    static const FormatPtr means = parse_format("(' MEANS'/(8F10.4))");
    static const FormatPtr sds = parse_format("(' STD.DEVS.'/(8F10.4))");
    static const FormatPtr heading = parse_format("(' CORR.COEF')");
    static const FormatPtr row = parse_format("((8F10.4))");
    const std::size_t m = s.m;
    const bool console_rows = m <= kMaxConsoleCorrelations;

    write_formatted(kStdErr, means, {values(s.mean.data(), m)});
    write_formatted(kLog, means, {values(s.mean.data(), m)});
    write_formatted(kStdErr, sds, {values(s.sd.data(), m)});
    write_formatted(kLog, sds, {values(s.sd.data(), m)});
    if (console_rows) write_formatted(kStdErr, heading, {});
    write_formatted(kLog, heading, {});
    // Row a of the lower triangle is column a of the packed upper triangle.
    for (std::size_t a = 0; a < m; ++a) {
        const float* col = s.r.data() + a * (a + 1) / 2;
        write_formatted(kLog, row, {values(col, a + 1)});
        if (console_rows) write_formatted(kStdErr, row, {values(col, a + 1)});
    }
}

void write_eigenvalues(const Stores& s) {
    static const FormatPtr eigenvalues = parse_format("(' EIGEN VALUES'/(8F10.4))");
    write_formatted(kStdErr, eigenvalues, {values(s.ss.data(), s.m)});
    write_formatted(kLog, eigenvalues, {values(s.ss.data(), s.m)});
}

// For each component, largest eigenvalue first: the intercept, the m
// coefficients and a line holding one blank.
void write_components(Stores& s) {
    const std::size_t m = s.m;
    float* w = s.w.data();
    for (std::size_t k = 0; k < m; ++k) {
        const float root_k = sqrt_f(s.ss[k]);
        const float* vk = s.v.data() + k * m;
        for (std::size_t i = 0; i < m; ++i) w[i] = vk[i] / (root_k * s.sd[i]);
        float c = 0.0f;
        for (std::size_t i = 0; i < m; ++i) c = c - w[i] * s.mean[i];
        write_list(kOut, {c, ","});
        for (std::size_t i = 0; i + 1 < m; ++i) write_list(kOut, {w[i], ","});
        write_list(kOut, {w[m - 1]});
        write_list(kOut, {""});
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (answer_usage(argc, argv, "sorvfactor", sorvfactor_help)) return 0;
    Stores s;
    read_input(s);
    open_unit(kLog, "factorlog.csv");
    correlate(s);
    write_moments(s);

    eigen(s.r.data(), s.v.data(), static_cast<int32_t>(s.m), EigenMode::values_and_vectors);
    for (std::size_t k = 0; k < s.m; ++k) s.ss[k] = s.r[k * (k + 3) / 2];
    write_eigenvalues(s);

    open_unit(kOut, "factorout.csv");
    write_components(s);
    close_unit(kOut);
    close_unit(kLog);
    close_unit(kIn);
    stop_run();
}
