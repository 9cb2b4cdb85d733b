// Speed of sorvhpfilt: the filter alone (with its table, and as the program
// runs it), and the whole program (read, filter, write) on 1 000 000
// observations, timed by the wall clock, with the program's processor time
// and peak memory beside.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "hpfilter.h"
#include "run_program.h"

namespace {

constexpr int32_t kN = 1000000;

std::vector<double> series() {
    std::vector<double> y(kN);
    for (int32_t i = 0; i < kN; ++i) y[i] = 2700.0 + 15.0 * i + 80.0 * std::sin(i / 9.0) + static_cast<double>(static_cast<int64_t>(i) * 7919 % 101) * 0.25;
    return y;
}

void BM_HpfiltMillion(benchmark::State& state) {
    const std::vector<double> y = series();
    std::vector<double> t(kN), d(kN), v(3 * static_cast<std::size_t>(kN));
    HpfiltState kept;
    for (auto _ : state) {
        hpfilt(y.data(), d.data(), t.data(), v.data(), kN, kN, 1600.0, 0, kept);
        benchmark::DoNotOptimize(t.data());
    }
}
BENCHMARK(BM_HpfiltMillion)->Unit(benchmark::kMillisecond)->UseRealTime();

// The program's way: no kept table, only the rows before the table repeats.
void BM_HpfiltTrendMillion(benchmark::State& state) {
    const std::vector<double> y = series();
    std::vector<double> t(kN), d(kN), work(3 * static_cast<std::size_t>(kN));
    for (auto _ : state) {
        hpfilt_trend(y.data(), d.data(), t.data(), work.data(), kN, 1600.0);
        benchmark::DoNotOptimize(t.data());
    }
}
BENCHMARK(BM_HpfiltTrendMillion)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SorvhpfiltMillionEndToEnd(benchmark::State& state) {
    const std::string dir = sorv_test::new_temp_dir("hpfilt-bench").string();
    const std::string in = dir + "/sorvextin.csv", out = dir + "/sorvextout.csv";
    {
        std::FILE* f = std::fopen(in.c_str(), "wb");
        std::fprintf(f, "1,%d,1600\r\n", kN);
        for (double v : series()) std::fprintf(f, "%.9G,\r\n", v);
        std::fclose(f);
    }
    const sorv_test::RunOptions run = sorv_test::timed_run(dir);
    double cpu_seconds = 0.0;
    long peak_kb = 0;
    for (auto _ : state) {
        const sorv_test::RunResult r = sorv_test::run_program("sorvhpfilt", run);
        if (r.status != 0) state.SkipWithError("sorvhpfilt failed");
        cpu_seconds += r.cpu_seconds();
        peak_kb = std::max(peak_kb, r.peak_kb);
    }
    state.counters["child_cpu_ms"] = 1e3 * cpu_seconds / static_cast<double>(state.iterations());
    state.counters["peak_MB"] = static_cast<double>(peak_kb) / 1e3;
    unlink(in.c_str());
    unlink(out.c_str());
    rmdir(dir.c_str());
}
BENCHMARK(BM_SorvhpfiltMillionEndToEnd)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
