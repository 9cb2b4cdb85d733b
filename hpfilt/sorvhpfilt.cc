// sorvhpfilt: the Hodrick-Prescott trend of the series in "sorvextin.csv",
// written to "sorvextout.csv", one value a line.
#include <cstddef>
#include <cstdint>
#include <span>

#include "page_toucher.h"
#include "hpfilter.h"
#include "memory.h"
#include "recio.h"
#include "sorvhpfilt_help.h"

namespace {

// Units: the files of the run.
constexpr int32_t kIn = 11;   // sorvextin.csv
constexpr int32_t kOut = 12;  // sorvextout.csv

// Everything a run holds, in a store sized from the count read. The series,
// its trend, the series minus the trend and room for the filter's work table
// (n x 3) lie one after another in one block: one large block is mapped in
// few large pages, where four separate ones of a million values would each
// cost thousands of page faults. The table's rows soon repeat, so for the
// usual smoothing parameters only the first few hundred of its rows are
// written, and the pages of the rest are never touched.
struct Run {
    int16_t first = 0;  // the first count of the input: read, not used
    int32_t n = 0;      // observations
    double lambda = 0;  // smoothing parameter
    Store<double> block;
    double* x = nullptr;  // the series
    double* t = nullptr;  // its trend
    double* d = nullptr;  // the series minus the trend
    double* v = nullptr;  // room for the work table of the filter
};

// Reads the counts and lambda, then the n values in one statement. The store
// is taken between the two reads; a count of zero or less gives an empty one.
// While the values are read, a second thread makes the pages of the trend and
// the deviations resident, which the filter would otherwise wait for.
void read_input(Run& run) {
    open_unit(kIn, "sorvextin.csv");
    read_list(kIn, {&run.first, &run.n, &run.lambda});
    run.block = Store<double>(store_count({run.n, 6}));
    if (run.n <= 0) return;
    const std::size_t n = static_cast<std::size_t>(run.n);
    run.x = run.block.data();
    run.t = run.x + n;
    run.d = run.t + n;
    run.v = run.d + n;
    sys::PageToucher pages;
    // Only a large store is fresh memory, mapped for this run.
    if (run.block.size() * sizeof(double) >= sys::huge_block_bytes) sys::start_touching_pages(pages, run.t, run.v);
    read_list(kIn, {std::span<double>(run.x, n)});
    sys::finish_touching_pages(pages);
}

void compute(Run& run) {
    if (run.n >= 2) {
        hpfilt_trend(run.x, run.d, run.t, run.v, run.n, run.lambda);
    } else if (run.n == 1) {
        run.t[0] = run.x[0];  // a single value is its own trend
    }
}

// One value a line, a comma after each but the last.
void write_trend(const Run& run) {
    // No trend: the file is ended at once, so that it is left empty rather
    // than holding the lines of an earlier run.
    if (run.n <= 0) end_file(kOut);
    if (run.n > 1) write_list_lines(kOut, {run.t, static_cast<std::size_t>(run.n - 1)}, ",");
    if (run.n > 0) write_list(kOut, {run.t[run.n - 1]});
}

}  // namespace

int main(int argc, char** argv) {
    if (const int status = answer_usage(argc, argv, "sorvhpfilt", sorvhpfilt_help); status >= 0) return status;
    // None of the outputs may be the input or another output.
    static constexpr DeclaredOutput outputs[] = {{kOut, "sorvextout.csv"}};
    declare_outputs(outputs);
    Run run;
    read_input(run);
    compute(run);
    // Opened only after the filter: a failed read leaves an earlier output as it was.
    open_output_unit(kOut, "sorvextout.csv");
    write_trend(run);
    close_unit(kOut);
    close_unit(kIn);
    return 0;  // the normal end; at exit the record layer closes what is left, as stop_run does
}
