// sorvcanon: canonical correlation between a left-hand and a right-hand set
// of variables observed together.
//
// Reads "canonin.csv" (p, q, n, then n observations of p + q values), writes
// the means, standard deviations, eigenvalues, correlation matrix and
// canonical correlations to "canonlog.txt", the canonical correlations also to
// standard output, and for every canonical variate the intercept and raw-score
// weights of its left-hand and right-hand combinations to "canonout.csv".
#include <algorithm>
#include <cstdint>
#include <limits>
#include <span>

#include "canor.h"
#include "corre.h"
#include "recio.h"
#include "sorvcanon_help.h"

namespace {

constexpr int32_t kIn = 11, kOut = 12, kLog = 13, kConsole = 6;

std::span<const float> first(const Store<float>& s, int64_t count) {
    return {s.data(), static_cast<std::size_t>(count)};
}

// One block of "canonout.csv": the intercept, the weights (all but the last
// followed by a comma), then an empty line.
void write_block(float intercept, const float* w, int32_t count) {
    write_list(kOut, {intercept, ","});
    for (int32_t i = 0; i + 1 < count; ++i) write_list(kOut, {w[i], ","});
    if (count > 0) write_list(kOut, {w[count - 1]});
    write_list(kOut, {""});
}

}  // namespace

int main(int argc, char** argv) {
    if (answer_usage(argc, argv, "sorvcanon", sorvcanon_help)) return 0;
    int32_t p = 0, q = 0, n = 0;
    open_unit(kIn, "canonin.csv");
    read_list(kIn, {&p, &q, &n});
    p = std::max(p, 0);
    q = std::max(q, 0);
    n = std::max(n, 0);
    const int64_t t = static_cast<int64_t>(p) + q;

    // Stores sized from the counts; the t x t ones first, so that counts too
    // large to hold end the run before the observations are read. Once they
    // are held, t, p*q and q*q fit 32 bits.
    Store<float> rx(store_count({t, t}));
    Store<float> work4(std::max(store_count({t, t}), store_count({p, q}) + store_count({2, q, q})));
    Store<float> r(store_count({t, t + 1}) / 2);
    Store<float> x(store_count({n, t}));
    Store<float> row(store_count({t})), means(store_count({t})), stds(store_count({t}));
    Store<float> dsum(store_count({t})), dev(store_count({t})), tmean(store_count({t}));
    Store<float> roots(store_count({q})), wilks(store_count({q})), cancorr(store_count({q}));
    Store<float> chi2(store_count({q}));
    Store<int32_t> df(store_count({q})), pivots(store_count({2, p}));
    Store<float> rcoef(store_count({q, q})), lcoef(store_count({p, q}));
    const int32_t nt = static_cast<int32_t>(t);
    const std::size_t rows = static_cast<std::size_t>(n);

    // One statement per observation; a null value leaves the observation at 0.
    for (std::size_t i = 0; i < rows; ++i) {
        std::fill(row.data(), row.data() + t, 0.0f);
        read_list(kIn, {std::span<float>(row.data(), static_cast<std::size_t>(t))});
        for (std::size_t j = 0; j < static_cast<std::size_t>(t); ++j) x[j * rows + i] = row[j];
    }

    open_unit(kLog, "canonlog.txt");
    corre(n, nt, kCorreInMemory, x.data(), means.data(), stds.data(), rx.data(), r.data(), dsum.data(), dev.data(),
          tmean.data());
    write_list(kLog, {"MEANS:"});
    write_list(kLog, {first(means, t)});
    write_list(kLog, {"STANDARD DEVIATIONS:"});
    write_list(kLog, {first(stds, t)});

    const CanorResult res = canor(n, p, q, r.data(), roots.data(), wilks.data(), cancorr.data(), chi2.data(),
                                  df.data(), rcoef.data(), lcoef.data(), work4.data(), pivots.data());
    // A singular left-hand block leaves nothing meaningful: every result that
    // depends on its inverse is written as not-a-number. Variates that were
    // not delivered (a root that is not positive, always when q > p) get a
    // canonical correlation of 0 and zero weights.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int32_t k = 0; k < q; ++k) {
        if (res.singular) {
            roots[k] = nan;
            cancorr[k] = nan;
        } else if (k >= res.delivered) {
            cancorr[k] = 0.0f;
        }
    }

    write_list(kLog, {"EIGENVALUES:"});
    write_list(kLog, {first(roots, q)});
    write_list(kLog, {"CORRELATION COEFFICIENTS:"});
    for (int64_t j = 0; j < t; ++j) {
        write_list(kLog, {""});
        for (int64_t i = 0; i < t; ++i) row[i] = i <= j ? r[i + j * (j + 1) / 2] : r[j + i * (i + 1) / 2];
        write_list(kLog, {first(row, t)});
    }

    open_unit(kOut, "canonout.csv");
    write_list(kLog, {"CANONICAL CORRELATIONS:"});
    write_list(kLog, {first(cancorr, q)});
    write_list(kConsole, {"CANONICAL CORRELATIONS:"});
    write_list(kConsole, {first(cancorr, q)});

    // Raw-score weights: canor's weights apply to standardised variables and
    // the left-hand ones carry one division by the canonical correlation
    // already; each is divided by it once more.
    for (int32_t k = 0; k < q; ++k) {
        float* wl = lcoef.data() + static_cast<std::size_t>(k) * p;
        float* wr = rcoef.data() + static_cast<std::size_t>(k) * q;
        float cl = 0.0f, cr = 0.0f;
        if (res.singular || k >= res.delivered) {
            const float fill = res.singular ? nan : 0.0f;
            std::fill(wl, wl + p, fill);
            std::fill(wr, wr + q, fill);
            cl = cr = fill;
        } else {
            const float rho = cancorr[k];
            for (int32_t i = 0; i < p; ++i) {
                wl[i] = wl[i] / (rho * stds[i]);
                cl = cl - wl[i] * means[i];
            }
            for (int32_t i = 0; i < q; ++i) {
                wr[i] = wr[i] / (rho * stds[p + i]);
                cr = cr - wr[i] * means[p + i];
            }
        }
        write_block(cl, wl, p);
        write_block(cr, wr, q);
    }

    close_unit(kOut);
    close_unit(kLog);
    close_unit(kIn);
    stop_run();
}
