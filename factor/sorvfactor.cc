// sorvfactor: principal components. Reads m variables of n observations from
// "factorin.csv", writes their means, standard deviations, correlations and
// the eigenvalues of the correlation matrix to "factorlog.csv" (and most of it
// to standard error), and to "factorout.csv" the intercept and coefficients
// that turn an observation into its standardised score on each component.
// Everything is computed in single precision.
#include <cstddef>
#include <cstdint>
#include <span>

#include "components.h"
#include "cross_products.h"
#include "moments.h"
#include "recio.h"
#include "sorvfactor_help.h"

namespace {

// Units: the files of the run, and the console stream connected at start.
constexpr int32_t kIn = 11;     // factorin.csv
constexpr int32_t kOut = 12;    // factorout.csv
constexpr int32_t kLog = 13;    // factorlog.csv
constexpr int32_t kStdErr = 0;  // standard error

// Up to this many variables the correlation rows also go to standard error.
constexpr std::size_t kMaxConsoleCorrelations = 8;

// Everything a run holds, in stores sized from the counts read.
struct Run {
    std::size_t m = 0;  // variables
    std::size_t n = 0;  // observations
    Store<float> x;     // observation i, variable j at x[i*m + j]
    Store<float> mean;
    Store<float> sd;
    Store<float> ss;    // sums of squares, then the eigenvalues
    Store<float> r;     // correlations, packed: (b, a), b <= a, at a(a+1)/2 + b
    Store<float> v;     // eigenvectors, column-major m x m, then the coefficients
    Store<float> c;     // the intercepts of the components
    Store<float> dev;   // deviations of the observations of one pass
};

WriteItem values(const float* p, std::size_t count) { return WriteItem(std::span<const float>(p, count)); }

// Reads the counts and the observations. Every store is taken before the
// observations are read, so an input too large to hold fails at once.
void read_input(Run& run) {
    open_unit(kIn, "factorin.csv");
    int32_t m = 0;
    int32_t n = 0;
    read_list(kIn, {&m, &n});
    run.m = m > 0 ? static_cast<std::size_t>(m) : 0;
    run.n = n > 0 ? static_cast<std::size_t>(n) : 0;
    const uint64_t m64 = run.m;
    run.x = Store<float>(store_count({n, m}));
    run.mean = Store<float>(m64);
    run.sd = Store<float>(m64);
    run.ss = Store<float>(m64);
    run.r = Store<float>(m64 * (m64 + 1) / 2);
    run.v = Store<float>(store_count({m, m}));
    run.c = Store<float>(m64);
    run.dev = Store<float>(m64 * kCrossBlock);
    for (std::size_t i = 0; i < run.n; ++i) {
        read_list(kIn, {ReadItem(std::span<float>(run.x.data() + i * run.m, run.m))});
    }
}

void compute_moments(Run& run) {
    factor_moments(run.x.data(), run.n, run.m, run.mean.data(), run.sd.data(), run.ss.data(), run.r.data(),
                   run.dev.data());
}

// Means, standard deviations and correlation rows, to the log and the console.
void write_moments(const Run& run) {
    static const FormatPtr means = parse_format("(' MEANS'/(8F10.4))");
    static const FormatPtr sds = parse_format("(' STD.DEVS.'/(8F10.4))");
    static const FormatPtr heading = parse_format("(' CORR.COEF')");
    static const FormatPtr row = parse_format("((8F10.4))");
    const std::size_t m = run.m;
    const bool console_rows = m <= kMaxConsoleCorrelations;

    write_formatted(kStdErr, means, {values(run.mean.data(), m)});
    write_formatted(kLog, means, {values(run.mean.data(), m)});
    write_formatted(kStdErr, sds, {values(run.sd.data(), m)});
    write_formatted(kLog, sds, {values(run.sd.data(), m)});
    if (console_rows) write_formatted(kStdErr, heading, {});
    write_formatted(kLog, heading, {});
    // Row a of the lower triangle is column a of the packed upper triangle.
    for (std::size_t a = 0; a < m; ++a) {
        const float* col = run.r.data() + a * (a + 1) / 2;
        write_formatted(kLog, row, {values(col, a + 1)});
        if (console_rows) write_formatted(kStdErr, row, {values(col, a + 1)});
    }
}

// The eigenanalysis consumes the correlations, so it follows their writing.
// Each eigenvector becomes the coefficients of its component in place.
void compute_components(Run& run) {
    const std::size_t m = run.m;
    principal_components(run.r.data(), run.v.data(), m, run.ss.data());
    for (std::size_t k = 0; k < m; ++k) {
        float* vk = run.v.data() + k * m;
        run.c[k] = component_coefficients(vk, run.ss[k], run.mean.data(), run.sd.data(), m, vk);
    }
}

void write_eigenvalues(const Run& run) {
    static const FormatPtr eigenvalues = parse_format("(' EIGEN VALUES'/(8F10.4))");
    write_formatted(kStdErr, eigenvalues, {values(run.ss.data(), run.m)});
    write_formatted(kLog, eigenvalues, {values(run.ss.data(), run.m)});
}

// For each component, largest eigenvalue first: the intercept, the m
// coefficients and a line holding one blank.
void write_components(const Run& run) {
    const std::size_t m = run.m;
    for (std::size_t k = 0; k < m; ++k) {
        const float* w = run.v.data() + k * m;
        write_list(kOut, {run.c[k], ","});
        for (std::size_t i = 0; i + 1 < m; ++i) write_list(kOut, {w[i], ","});
        write_list(kOut, {w[m - 1]});
        write_list(kOut, {""});
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (const int status = answer_usage(argc, argv, "sorvfactor", sorvfactor_help); status >= 0) return status;
    // None of the outputs may be the input or another output.
    static constexpr DeclaredOutput outputs[] = {{kLog, "factorlog.csv"}, {kOut, "factorout.csv"}};
    declare_outputs(outputs);
    Run run;
    read_input(run);
    // All input is read before an output is opened, so a failed read leaves
    // both outputs as they were; the log is opened before the coefficients
    // file, so a failure in between (an output that cannot be opened or
    // written) leaves the coefficients file as it was.
    open_output_unit(kLog, "factorlog.csv");
    compute_moments(run);
    write_moments(run);
    compute_components(run);
    write_eigenvalues(run);
    open_output_unit(kOut, "factorout.csv");
    write_components(run);
    close_unit(kOut);
    close_unit(kLog);
    close_unit(kIn);
    stop_run();
}
