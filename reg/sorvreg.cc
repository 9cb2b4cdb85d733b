// sorvreg: least-squares multiple regression with an intercept. Reads
// "regin.csv" (the counts k and n, then n observations of k independent
// values followed by the dependent value), reports on the console and in
// "reglog.csv", and writes the intercept and coefficients to "regout.csv".
#include <cstdint>
#include <span>

#include "recio.h"
#include "sorvreg_help.h"
#include "tregr.h"

int main(int argc, char** argv) {
    if (answer_usage(argc, argv, "sorvreg", sorvreg_help)) return 0;
    open_unit(3, "regin.csv");
    int32_t k = 0;
    int32_t n = 0;
    read_list(3, {&k, &n});
    // Negative counts mean an empty table or no independent variables.
    if (k < 0) k = 0;
    if (n < 0) n = 0;
    write_list(6, {"The stack is : ", k, " by", n});

    // Observation i fills row i: its k independent values, then y. Nothing
    // read for a row (null values) leaves the zeros the store starts with.
    const std::size_t cols = static_cast<std::size_t>(k) + 1;
    Store<float> stack(store_count({n, static_cast<int64_t>(k) + 1}));
    for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i)
        read_list(3, {std::span<float>(stack.data() + i * cols, cols)});

    tregr(stack.data(), n, k);

    close_unit(1);
    close_unit(2);
    stop_run();
}
