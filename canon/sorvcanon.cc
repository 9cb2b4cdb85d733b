// sorvcanon: canonical correlation between a left-hand and a right-hand set
// of variables observed together.
//
// Reads "canonin.csv" (p, q, n, then n observations of p + q values), writes
// the means, standard deviations, eigenvalues, correlation matrix and
// canonical correlations to "canonlog.txt", the canonical correlations also to
// standard output, and for every canonical variate the intercept and raw-score
// weights of its left-hand and right-hand combinations to "canonout.csv".
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "canor.h"
#include "corre.h"
#include "recio.h"
#include "sorvcanon_help.h"

namespace {

// Units: the files of the run, and the console stream connected at start.
constexpr int32_t kIn = 11;     // canonin.csv
constexpr int32_t kOut = 12;    // canonout.csv
constexpr int32_t kLog = 13;    // canonlog.txt
constexpr int32_t kStdOut = 6;  // standard output

// Observations read before they are put in their columns.
constexpr std::size_t kReadBlock = 64;

// Everything a run holds, in stores sized from the counts read.
struct Run {
    int32_t p = 0, q = 0, n = 0;  // left-hand and right-hand variables, observations
    int64_t t = 0;                // p + q
    Store<float> rx, work4, r, x;
    Store<float> row, means, stds, dsum, dev, tmean;
    Store<float> roots, wilks, cancorr, chi2;
    Store<int32_t> df, pivots;
    Store<float> rcoef, lcoef;  // canor's weights, then the raw-score weights
    Store<float> lint, rint;    // the intercepts of the left and right combinations
    CanorResult res;
};

std::span<const float> first(const Store<float>& s, int64_t count) {
    return {s.data(), static_cast<std::size_t>(count)};
}

// Puts b rows of `cols` values (row q at rows[q*cols]) in their columns:
// value j of row q to x[j*ld + q]. Four rows and four columns at a time
// where the processor's baseline has four-lane vectors, the rest one by one.
void put_in_columns(const float* rows, std::size_t b, std::size_t cols, float* x, std::size_t ld) {
    std::size_t q0 = 0;
#if defined(__SSE2__)
    for (; q0 + 4 <= b; q0 += 4) {
        const float* r = rows + q0 * cols;
        std::size_t j = 0;
        for (; j + 4 <= cols; j += 4) {
            __m128 a0 = _mm_loadu_ps(r + j), a1 = _mm_loadu_ps(r + cols + j);
            __m128 a2 = _mm_loadu_ps(r + 2 * cols + j), a3 = _mm_loadu_ps(r + 3 * cols + j);
            _MM_TRANSPOSE4_PS(a0, a1, a2, a3);
            _mm_storeu_ps(x + j * ld + q0, a0);
            _mm_storeu_ps(x + (j + 1) * ld + q0, a1);
            _mm_storeu_ps(x + (j + 2) * ld + q0, a2);
            _mm_storeu_ps(x + (j + 3) * ld + q0, a3);
        }
        for (; j < cols; ++j)
            for (std::size_t q = q0; q < q0 + 4; ++q) x[j * ld + q] = rows[q * cols + j];
    }
#endif
    for (std::size_t j = 0; j < cols; ++j)
        for (std::size_t q = q0; q < b; ++q) x[j * ld + q] = rows[q * cols + j];
}

// Reads the counts and the observations.
void read_input(Run& run) {
    open_unit(kIn, "canonin.csv");
    read_list(kIn, {&run.p, &run.q, &run.n});
    run.p = std::max(run.p, 0);
    run.q = std::max(run.q, 0);
    run.n = std::max(run.n, 0);
    run.t = static_cast<int64_t>(run.p) + run.q;
    const int32_t p = run.p, q = run.q, n = run.n;
    const int64_t t = run.t;

    // Stores sized from the counts; the t x t ones first, so that counts too
    // large to hold end the run before the observations are read. Once they
    // are held, t, p*q and q*q fit 32 bits.
    run.rx = Store<float>(store_count({t, t}));
    run.work4 = Store<float>(std::max(store_count({t, t}), store_count({p, q}) + store_count({2, q, q})));
    run.r = Store<float>(store_count({t, t + 1}) / 2);
    run.x = Store<float>(store_count({n, t}));
    run.row = Store<float>(store_count({t}));
    run.means = Store<float>(store_count({t}));
    run.stds = Store<float>(store_count({t}));
    run.dsum = Store<float>(store_count({t}));
    run.dev = Store<float>(store_count({t}));
    run.tmean = Store<float>(store_count({t}));
    run.roots = Store<float>(store_count({q}));
    run.wilks = Store<float>(store_count({q}));
    run.cancorr = Store<float>(store_count({q}));
    run.chi2 = Store<float>(store_count({q}));
    run.df = Store<int32_t>(store_count({q}));
    run.pivots = Store<int32_t>(store_count({2, p}));
    run.rcoef = Store<float>(store_count({q, q}));
    run.lcoef = Store<float>(store_count({p, q}));
    run.lint = Store<float>(store_count({q}));
    run.rint = Store<float>(store_count({q}));

    // One statement per observation; a null value leaves the observation at
    // 0. The observations are read a block at a time into rows, then put in
    // their columns, a run of the block's length in each column.
    const std::size_t rows = static_cast<std::size_t>(n);
    const std::size_t cols = static_cast<std::size_t>(t);
    const std::size_t block_rows = rows < kReadBlock ? rows : kReadBlock;
    Store<float> block(store_count({static_cast<int64_t>(block_rows), t}));
    for (std::size_t i0 = 0; i0 < rows; i0 += block_rows) {
        const std::size_t b = std::min(block_rows, rows - i0);
        std::fill(block.data(), block.data() + b * cols, 0.0f);
        for (std::size_t q = 0; q < b; ++q) read_list(kIn, {std::span<float>(block.data() + q * cols, cols)});
        put_in_columns(block.data(), b, cols, run.x.data() + i0, rows);
    }
}

void compute_moments(Run& run) {
    corre(run.n, static_cast<int32_t>(run.t), kCorreInMemory, run.x.data(), run.means.data(), run.stds.data(),
          run.rx.data(), run.r.data(), run.dsum.data(), run.dev.data(), run.tmean.data());
}

// Log entries 1-4: means and standard deviations.
void write_moments(const Run& run) {
    write_list(kLog, {"MEANS:"});
    write_list(kLog, {first(run.means, run.t)});
    write_list(kLog, {"STANDARD DEVIATIONS:"});
    write_list(kLog, {first(run.stds, run.t)});
}

// The canonical analysis, then the raw-score weights and intercepts.
void compute_canonical(Run& run) {
    const int32_t p = run.p, q = run.q;
    run.res = canor(run.n, p, q, run.r.data(), run.roots.data(), run.wilks.data(), run.cancorr.data(),
                    run.chi2.data(), run.df.data(), run.rcoef.data(), run.lcoef.data(), run.work4.data(),
                    run.pivots.data());
    // A singular left-hand block leaves nothing meaningful: every result that
    // depends on its inverse is written as not-a-number. Variates that were
    // not delivered (a root that is not positive, always when q > p) get a
    // canonical correlation of 0 and zero weights.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int32_t k = 0; k < q; ++k) {
        if (run.res.singular) {
            run.roots[k] = nan;
            run.cancorr[k] = nan;
        } else if (k >= run.res.delivered) {
            run.cancorr[k] = 0.0f;
        }
    }

    // Raw-score weights: canor's weights apply to standardised variables and
    // the left-hand ones carry one division by the canonical correlation
    // already; each is divided by it once more.
    for (int32_t k = 0; k < q; ++k) {
        float* wl = run.lcoef.data() + static_cast<std::size_t>(k) * p;
        float* wr = run.rcoef.data() + static_cast<std::size_t>(k) * q;
        float cl = 0.0f, cr = 0.0f;
        if (run.res.singular || k >= run.res.delivered) {
            const float fill = run.res.singular ? nan : 0.0f;
            std::fill(wl, wl + p, fill);
            std::fill(wr, wr + q, fill);
            cl = cr = fill;
        } else {
            const float rho = run.cancorr[k];
            for (int32_t i = 0; i < p; ++i) {
                wl[i] = wl[i] / (rho * run.stds[i]);
                cl = cl - wl[i] * run.means[i];
            }
            for (int32_t i = 0; i < q; ++i) {
                wr[i] = wr[i] / (rho * run.stds[p + i]);
                cr = cr - wr[i] * run.means[p + i];
            }
        }
        run.lint[k] = cl;
        run.rint[k] = cr;
    }
}

// Log entries 5-9: the eigenvalues and the correlation matrix, row by row
// (each row gathered from the packed matrix into the row store).
void write_correlations(Run& run) {
    const int64_t t = run.t;
    write_list(kLog, {"EIGENVALUES:"});
    write_list(kLog, {first(run.roots, run.q)});
    write_list(kLog, {"CORRELATION COEFFICIENTS:"});
    for (int64_t j = 0; j < t; ++j) {
        write_list(kLog, {""});
        for (int64_t i = 0; i < t; ++i)
            run.row[i] = i <= j ? run.r[i + j * (j + 1) / 2] : run.r[j + i * (i + 1) / 2];
        write_list(kLog, {first(run.row, t)});
    }
}

// Log entries 10-11, the canonical correlations, then the same on the console.
void write_canonical_correlations(const Run& run) {
    write_list(kLog, {"CANONICAL CORRELATIONS:"});
    write_list(kLog, {first(run.cancorr, run.q)});
    write_list(kStdOut, {"CANONICAL CORRELATIONS:"});
    write_list(kStdOut, {first(run.cancorr, run.q)});
}

// One block of "canonout.csv": the intercept, the weights (all but the last
// followed by a comma), then an empty line.
void write_block(float intercept, const float* w, int32_t count) {
    write_list(kOut, {intercept, ","});
    for (int32_t i = 0; i + 1 < count; ++i) write_list(kOut, {w[i], ","});
    if (count > 0) write_list(kOut, {w[count - 1]});
    write_list(kOut, {""});
}

// For each canonical variate, its left-hand block, then its right-hand block.
void write_weights(const Run& run) {
    for (int32_t k = 0; k < run.q; ++k) {
        write_block(run.lint[k], run.lcoef.data() + static_cast<std::size_t>(k) * run.p, run.p);
        write_block(run.rint[k], run.rcoef.data() + static_cast<std::size_t>(k) * run.q, run.q);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (const int status = answer_usage(argc, argv, "sorvcanon", sorvcanon_help); status >= 0) return status;
    // None of the outputs may be the input or another output.
    static constexpr DeclaredOutput outputs[] = {{kLog, "canonlog.txt"}, {kOut, "canonout.csv"}};
    declare_outputs(outputs);
    Run run;
    read_input(run);
    // All input is read before an output is opened, so a failed read leaves
    // both outputs as they were. The weights file is opened only after log
    // entries 1-9: a failure to open it leaves those entries in the log.
    open_output_unit(kLog, "canonlog.txt");
    compute_moments(run);
    write_moments(run);
    compute_canonical(run);
    write_correlations(run);
    open_output_unit(kOut, "canonout.csv");
    write_canonical_correlations(run);
    write_weights(run);
    close_unit(kOut);
    close_unit(kLog);
    close_unit(kIn);
    stop_run();
}
