#include "tregr.h"

#include <cstddef>
#include <span>

#include "recio.h"
#include "sorvreg_units.h"
#include "tregr_calc.h"

namespace {

// The stores of one regression, sized for k (tregr_work_sizes).
struct Work {
    Store<float> mean, cross, dev, corr, sd, ssq, ry, beta, b, seb;
    Store<int32_t> prow, pcol;
    explicit Work(const TregrSizes& z)
        : mean(z.mean), cross(z.cross), dev(z.dev), corr(z.corr), sd(z.per_variable), ssq(z.per_variable),
          ry(z.per_variable), beta(z.per_variable), b(z.per_variable), seb(z.per_variable), prow(z.per_variable),
          pcol(z.per_variable) {}
    TregrWork view() {
        return {mean.span(), cross.span(), dev.span(), corr.span(), sd.span(),   ssq.span(),
                ry.span(),   beta.span(),  b.span(),   seb.span(),  prow.span(), pcol.span()};
    }
};

// One descriptive block: to standard error, then to the log.
void both(const FormatPtr& format, std::span<const float> items) {
    write_formatted(kStdErr, format, {items});
    write_formatted(kLog, format, {items});
}

// Means, standard deviations and the rows of the correlation matrix.
void write_description(const Work& w, std::size_t k) {
    static const FormatPtr means = parse_format("(' MEANS'/(8F10.4))");
    static const FormatPtr sds = parse_format("(' STD.DEVS.'/(8F10.4))");
    static const FormatPtr heading = parse_format("(' CORR.COEF')");
    static const FormatPtr row = parse_format("(8F10.4)");
    both(means, {w.mean.data(), k});
    both(sds, w.sd.span());
    both(heading, {});
    for (std::size_t j = 0; j < k; ++j) both(row, {w.corr.data() + j * k, k});
}

// The result report on one destination: list lines to `lines`, the two
// coefficient lines to `coefs`.
void write_report(int32_t lines, int32_t coefs, const TregrSummary& s, int32_t n, std::span<const float> b,
                  std::span<const float> seb) {
    static const FormatPtr coef = parse_format("(8F10.5)");
    write_list(lines, {" "});
    write_list(lines, {"Constant: ", s.b0});
    write_list(lines, {"Std Err of Y Est: ", s.see});
    write_list(lines, {"R Squared: ", s.rsq});
    write_list(lines, {"No. of Observations: ", n});
    write_list(lines, {"Degrees of Freedom: ", s.df});
    write_list(lines, {"X Coefficient(s)"});
    write_formatted(coefs, coef, {b});
    write_list(lines, {"Std Err of Coef."});
    write_formatted(coefs, coef, {seb});
}

// The intercept, then the k coefficients, a comma after each but the last.
void write_coefficients(const TregrSummary& s, std::span<const float> b) {
    if (b.empty()) {
        write_list(kOut, {s.b0});
        return;
    }
    write_list(kOut, {s.b0, ","});
    for (std::size_t j = 0; j + 1 < b.size(); ++j) write_list(kOut, {b[j], ","});
    write_list(kOut, {b.back()});
}

}  // namespace

void tregr(const float* stack, int32_t n, int32_t k) {
    // The stores are taken before the log is opened, so that running out of
    // memory leaves every output file as it was.
    Work work(tregr_work_sizes(k));
    const TregrWork w = work.view();

    // The log is opened before the arithmetic and the coefficients file only
    // after the whole report: a failure in between leaves the coefficients
    // file as it was.
    open_output_unit(kLog, "reglog.csv");
    tregr_describe(stack, n, k, w);
    write_description(work, static_cast<std::size_t>(k));

    // A singular correlation matrix (s.singular: a constant or collinear
    // variable) is not reported: sorvreg writes the report and the
    // coefficients as computed, meaningless as they then are.
    const TregrSummary s = tregr_fit(n, k, w);
    // On the console the list lines go to standard output, the coefficient
    // lines to standard error; then the same report to the log.
    write_report(kStdOut, kStdErr, s, n, work.b.span(), work.seb.span());
    write_report(kLog, kLog, s, n, work.b.span(), work.seb.span());

    open_output_unit(kOut, "regout.csv");
    write_coefficients(s, work.b.span());
}
