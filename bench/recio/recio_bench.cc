// Speed of the record layer: list-directed reading of a 50 MB file of
// comma-separated reals, and list-directed writing of reals one to a line.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "recio.h"
#include "temp_files.h"

namespace {

std::string created_path;  // removed at the end

// About 50 MB: lines of ten reals of varied magnitude and length, CR LF ends.
const std::string& input_file(std::size_t* values, std::size_t* bytes) {
    static std::string path;
    static std::size_t count = 0, size = 0;
    if (path.empty()) {
        const int fd = sorv_test::new_temp_file("recio-bench", &path);
        std::FILE* f = fdopen(fd, "wb");
        uint32_t state = 7;
        char buf[64];
        while (size < 50u * 1000u * 1000u) {
            for (int k = 0; k < 10; ++k) {
                state = state * 1664525u + 1013904223u;
                const double v = (static_cast<double>(state >> 4) / 268435456.0 - 0.3) * 20000.0;
                const int n = std::snprintf(buf, sizeof buf, k < 9 ? "%.6f," : "%.6f\r\n", v);
                std::fwrite(buf, 1, static_cast<std::size_t>(n), f);
                size += static_cast<std::size_t>(n);
                ++count;
            }
        }
        std::fclose(f);
        created_path = path;
    }
    *values = count;
    *bytes = size;
    return path;
}

// One statement for the whole file (as sorvhpfilt reads its series).
void BM_ReadListOneStatement(benchmark::State& state) {
    std::size_t values = 0, bytes = 0;
    const std::string& path = input_file(&values, &bytes);
    std::vector<double> x(values);
    for (auto _ : state) {
        open_unit(11, path);
        read_list(11, {std::span<double>(x)});
        close_unit(11);
        benchmark::DoNotOptimize(x.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_ReadListOneStatement)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// One statement per line of ten single-precision reals (as the other programs read rows).
void BM_ReadListPerLine(benchmark::State& state) {
    std::size_t values = 0, bytes = 0;
    const std::string& path = input_file(&values, &bytes);
    std::vector<float> row(10);
    for (auto _ : state) {
        open_unit(11, path);
        for (std::size_t i = 0; i < values / 10; ++i) read_list(11, {std::span<float>(row)});
        close_unit(11);
        benchmark::DoNotOptimize(row.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_ReadListPerLine)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// A million reals written a value and a comma a line (the last without the
// comma) to a scratch file, by `lines`(unit, values but the last), each
// iteration over the file written before.
template <class Lines>
void write_million(benchmark::State& state, const Lines& lines) {
    const std::size_t n = 1000000;
    std::vector<double> t(n);
    for (std::size_t i = 0; i < n; ++i) t[i] = 2700.0 + 0.37 * static_cast<double>(i) + 1.0 / (1.0 + static_cast<double>(i));
    std::string templ;
    close(sorv_test::new_temp_file("recio-bench-out", &templ));
    for (auto _ : state) {
        open_unit(12, templ);
        lines(12, std::span<const double>(t.data(), n - 1));
        write_list(12, {t[n - 1]});
        close_unit(12);
    }
    unlink(templ.c_str());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n));
}

// write_list(12, {t[i], ","}) for each.
void BM_WriteListReals(benchmark::State& state) {
    write_million(state, [](int32_t unit, std::span<const double> t) {
        for (double v : t) write_list(unit, {v, ","});
    });
}
BENCHMARK(BM_WriteListReals)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The same lines through write_list_lines, as sorvhpfilt writes its trend.
void BM_WriteListLines(benchmark::State& state) {
    write_million(state, [](int32_t unit, std::span<const double> t) { write_list_lines(unit, t, ","); });
}
BENCHMARK(BM_WriteListLines)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!created_path.empty()) unlink(created_path.c_str());
    return 0;
}
