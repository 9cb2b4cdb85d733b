#include "tregr.h"

#include <span>

#include "recio.h"
#include "tregr_calc.h"

namespace {

constexpr int32_t kStderr = 0;
constexpr int32_t kStdout = 6;
constexpr int32_t kLog = 13;
constexpr int32_t kOut = 2;

// One descriptive block: to standard error, then to the log.
void both(const FormatPtr& format, std::span<const float> items) {
    write_formatted(kStderr, format, {items});
    write_formatted(kLog, format, {items});
}

// The result report on one destination: list lines to `lines`, the two
// coefficient lines to `coefs`.
void report(int32_t lines, int32_t coefs, const TregrSummary& s, int32_t n,
            std::span<const float> b, std::span<const float> seb) {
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

}  // namespace

void tregr(const float* stack, int32_t n, int32_t k) {
    static const FormatPtr means = parse_format("(' MEANS'/(8F10.4))");
    static const FormatPtr sds = parse_format("(' STD.DEVS.'/(8F10.4))");
    static const FormatPtr heading = parse_format("(' CORR.COEF')");
    static const FormatPtr row = parse_format("(8F10.4)");

    // Stores sized from k; taken before the log is opened, so that running
    // out of memory leaves every output file as it was.
    const int64_t m = static_cast<int64_t>(k) + 1;
    Store<float> mean(store_count({m})), cross(store_count({m, m})), dev(store_count({kCrossBlock, m}));
    Store<float> corr(store_count({k, k})), sd(store_count({k})), ssq(store_count({k}));
    Store<float> ry(store_count({k})), beta(store_count({k})), b(store_count({k}));
    Store<float> seb(store_count({k}));
    Store<int32_t> prow(store_count({k})), pcol(store_count({k}));
    const TregrWork w{mean.data(), cross.data(), dev.data(), corr.data(), sd.data(), ssq.data(),
                      ry.data(),   beta.data(),  b.data(),   seb.data(),  prow.data(), pcol.data()};
    const std::size_t nk = static_cast<std::size_t>(k);

    open_unit(kLog, "reglog.csv");
    tregr_describe(stack, n, k, w);

    both(means, {mean.data(), nk});
    both(sds, sd.span());
    both(heading, {});
    for (std::size_t j = 0; j < nk; ++j) both(row, {corr.data() + j * nk, nk});

    const TregrSummary s = tregr_fit(n, k, w);
    report(kStdout, kStderr, s, n, b.span(), seb.span());
    report(kLog, kLog, s, n, b.span(), seb.span());

    open_unit(kOut, "regout.csv");
    if (k == 0) {
        write_list(kOut, {s.b0});
    } else {
        write_list(kOut, {s.b0, ","});
        for (std::size_t j = 0; j + 1 < nk; ++j) write_list(kOut, {b[j], ","});
        write_list(kOut, {b[nk - 1]});
    }
}
