// sorvreg: least-squares multiple regression with an intercept. Reads
// "regin.csv" (the counts k and n, then n observations of k independent
// values followed by the dependent value), reports on the console and in
// "reglog.csv", and writes the intercept and coefficients to "regout.csv".
#include <cstddef>
#include <cstdint>
#include <span>

#include "recio.h"
#include "sorvreg_help.h"
#include "sorvreg_units.h"
#include "tregr.h"

namespace {

// Everything the main program holds: the counts and the data table, in which
// observation i fills row i with its k independent values, then y.
struct Run {
    int32_t k = 0;
    int32_t n = 0;
    Store<float> stack;
};

// Reads the counts, reports the table size on the console (before any
// observation is read), then one statement per observation.
void read_input(Run& run) {
    open_unit(kIn, "regin.csv");
    read_list(kIn, {&run.k, &run.n});
    // Negative counts mean an empty table or no independent variables.
    if (run.k < 0) run.k = 0;
    if (run.n < 0) run.n = 0;
    write_list(kStdOut, {"The stack is : ", run.k, " by", run.n});

    // Nothing read for a row (null values) leaves the zeros the store starts with.
    const std::size_t cols = static_cast<std::size_t>(run.k) + 1;
    run.stack = Store<float>(store_count({run.n, static_cast<int64_t>(run.k) + 1}));
    for (std::size_t i = 0; i < static_cast<std::size_t>(run.n); ++i)
        read_list(kIn, {std::span<float>(run.stack.data() + i * cols, cols)});
}

}  // namespace

int main(int argc, char** argv) {
    if (const int status = answer_usage(argc, argv, "sorvreg", sorvreg_help); status >= 0) return status;
    // None of the outputs may be the input or another output.
    static constexpr DeclaredOutput outputs[] = {{kLog, "reglog.csv"}, {kOut, "regout.csv"}};
    declare_outputs(outputs);
    Run run;
    read_input(run);
    // The regression: computes, writes the log and the console report, and
    // opens and writes the coefficients file.
    tregr(run.stack.data(), run.n, run.k);
    // Unit 1 is never opened, so closing it does nothing; the statement stays
    // so that the program's closing sequence is the one it has always had.
    close_unit(kNeverOpened);
    close_unit(kOut);
    stop_run();  // closes the input and the log
}
