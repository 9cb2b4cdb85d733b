// Speed of the spectral scan: 1000 coarse steps over 10000 observations,
// scale 1. The coarse scan alone (speccalc in process) and the program end to
// end (reading, scan, peak refinement, writing), on two series: two clean
// cycles (few peaks to refine) and the same with noise (a peak at about every
// third step, each refined over 201 grid points).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "run_program.h"
#include "speccalc.h"

namespace {

constexpr int kN = 10000;
constexpr int kSteps = 1000;

std::vector<float> series(bool noisy) {
    std::vector<float> x(kN);
    uint32_t state = 12345;
    for (int i = 1; i <= kN; ++i) {
        double v = 60.0 + 45.0 * std::sin(6.283185307179586 * i / 110.3) + 12.0 * std::sin(6.283185307179586 * i / 27.7 + 1.0);
        if (noisy) {
            state = state * 1664525u + 1013904223u;
            v += 20.0 * (state / 4294967296.0 - 0.5);
        }
        x[i - 1] = static_cast<float>(v);
    }
    return x;
}

void BM_CoarseScan(benchmark::State& state) {
    const std::vector<float> x = series(false);
    for (auto _ : state) {
        float sum = 0.0f;
        for (int ip = 1; ip <= kSteps; ++ip) {
            float period, csin, ccos, amp;
            speccalc(x, 1, kN, static_cast<float>(ip) / static_cast<float>(kN), period, csin, ccos, amp);
            sum += amp;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_CoarseScan)->Unit(benchmark::kMillisecond);

// Runs the program in a scratch directory holding the generated "specin.csv".
void BM_SorvspecEndToEnd(benchmark::State& state) {
    const bool noisy = state.range(0) != 0;
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("sorvspec-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    {
        std::ofstream in(dir / "specin.csv", std::ios::binary);
        in << kN << ",1,1," << kSteps << ",1900,0.1\r\n";
        char buf[32];
        for (float v : series(noisy)) {
            std::snprintf(buf, sizeof buf, "%.9g\r\n", static_cast<double>(v));
            in << buf;
        }
    }
    const sorv_test::RunOptions run = sorv_test::timed_run(dir);
    double cpu_seconds = 0.0;
    long peak_kb = 0;
    for (auto _ : state) {
        const sorv_test::RunResult r = sorv_test::run_program("sorvspec", run);
        if (r.status != 0) {
            state.SkipWithError("sorvspec failed");
            break;
        }
        cpu_seconds += r.cpu_seconds();
        peak_kb = std::max(peak_kb, r.peak_kb);
    }
    // The program's own processor time, apart from the wall time that a
    // loaded machine stretches.
    state.counters["program_cpu_ms"] = 1000.0 * cpu_seconds / static_cast<double>(state.iterations());
    state.counters["peak_MB"] = static_cast<double>(peak_kb) / 1e3;
    std::ifstream log(dir / "speclog.csv", std::ios::binary);
    state.counters["peaks_logged"] =
        static_cast<double>(std::count(std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>(), '\n'));
    fs::remove_all(dir);
}
BENCHMARK(BM_SorvspecEndToEnd)->Arg(0)->ArgName("noisy")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
// Some 330 peaks, each refined over 201 grid points: about 70 coarse scans.
BENCHMARK(BM_SorvspecEndToEnd)->Arg(1)->ArgName("noisy")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
