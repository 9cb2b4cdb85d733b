// sorvhpfilt: the Hodrick-Prescott trend of the series in "sorvextin.csv",
// written to "sorvextout.csv", one value a line.
#include <cstdint>

#include "hpfilter.h"
#include "recio.h"
#include "sorvhpfilt_help.h"

int main(int argc, char** argv) {
    if (answer_usage(argc, argv, "sorvhpfilt", sorvhpfilt_help)) return 0;
    int16_t first = 0;  // the first count of the input: read, not used
    int32_t n = 0;
    double lambda = 0;
    open_unit(11, "sorvextin.csv");
    read_list(11, {&first, &n, &lambda});

    // Stores sized from n; a count of zero or less gives empty stores.
    Store<double> x(store_count({n}));
    Store<double> t(store_count({n}));
    Store<double> d(store_count({n}));
    Store<double> v(store_count({n, 3}));
    if (n > 0) read_list(11, {x.span()});

    if (n >= 2) {
        hpfilt(x.data(), d.data(), t.data(), v.data(), n, n, lambda, 0);
    } else if (n == 1) {
        t[0] = x[0];  // a single value is its own trend
    }

    open_unit(12, "sorvextout.csv");
    if (n <= 0) end_file(12);  // no trend: the output is left empty
    for (int32_t i = 0; i + 1 < n; ++i) write_list(12, {t[i], ","});
    if (n > 0) write_list(12, {t[n - 1]});
    close_unit(12);
    close_unit(11);
    return 0;
}
