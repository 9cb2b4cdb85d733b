// sorvhpfilt: the Hodrick-Prescott trend of the series in "sorvextin.csv",
// written to "sorvextout.csv", one value a line.
#include <cstdint>

#include "hpfilter.h"
#include "recio.h"
#include "sorvhpfilt_help.h"

namespace {

// Units: the files of the run.
constexpr int32_t kIn = 11;   // sorvextin.csv
constexpr int32_t kOut = 12;  // sorvextout.csv

// Everything a run holds, in stores sized from the count read.
struct Run {
    int16_t first = 0;  // the first count of the input: read, not used
    int32_t n = 0;      // observations
    double lambda = 0;  // smoothing parameter
    Store<double> x;    // the series
    Store<double> t;    // its trend
    Store<double> d;    // the series minus the trend
    Store<double> v;    // the work table of the filter, n x 3
    HpfiltState filter;
};

// Reads the counts and lambda, then the n values in one statement. The stores
// are taken between the two reads; a count of zero or less gives empty ones.
void read_input(Run& run) {
    open_unit(kIn, "sorvextin.csv");
    read_list(kIn, {&run.first, &run.n, &run.lambda});
    run.x = Store<double>(store_count({run.n}));
    run.t = Store<double>(store_count({run.n}));
    run.d = Store<double>(store_count({run.n}));
    run.v = Store<double>(store_count({run.n, 3}));
    if (run.n > 0) read_list(kIn, {run.x.span()});
}

void compute(Run& run) {
    if (run.n >= 2) {
        hpfilt(run.x.data(), run.d.data(), run.t.data(), run.v.data(), run.n, run.n, run.lambda, 0, run.filter);
    } else if (run.n == 1) {
        run.t[0] = run.x[0];  // a single value is its own trend
    }
}

// One value a line, a comma after each but the last.
void write_trend(const Run& run) {
    // No trend: the file is ended at once, so that it is left empty rather
    // than holding the lines of an earlier run.
    if (run.n <= 0) end_file(kOut);
    for (int32_t i = 0; i + 1 < run.n; ++i) write_list(kOut, {run.t[i], ","});
    if (run.n > 0) write_list(kOut, {run.t[run.n - 1]});
}

}  // namespace

int main(int argc, char** argv) {
    if (answer_usage(argc, argv, "sorvhpfilt", sorvhpfilt_help)) return 0;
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
