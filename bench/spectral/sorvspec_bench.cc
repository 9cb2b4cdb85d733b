// Speed of the spectral scan: 1000 coarse steps over 10000 observations,
// scale 1. In process: the coarse scan one speccalc call per step and all
// steps in one call (the fits side by side), and the 201 fits of one peak's
// refinement grid through each lane path and the plain one-at-a-time
// routine. End to end (reading, scan, peak refinement, writing), on two
// series: two clean cycles (few peaks to refine) and the same with noise (a
// peak at about every third step, each refined over 201 grid points); for a
// median of several runs of the noisy one pass --benchmark_repetitions=5.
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
#include "wave_sums.h"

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

void BM_CoarseScanSideBySide(benchmark::State& state) {
    const std::vector<float> x = series(false);
    std::vector<float> freq(kSteps);
    for (int ip = 1; ip <= kSteps; ++ip) freq[ip - 1] = static_cast<float>(ip) / static_cast<float>(kN);
    std::vector<SpecFit> fit(kSteps);
    for (auto _ : state) {
        speccalc_many(x, 1, kN, freq, fit);
        benchmark::DoNotOptimize(fit.data());
    }
}
BENCHMARK(BM_CoarseScanSideBySide)->Unit(benchmark::kMillisecond);

// The refinement grid of a peak at 100 cycles: 201 angle steps, each over the
// 10000 noisy observations. lanes: 0 one fit at a time, 1 the baseline lanes,
// 2 the wide lanes.
void BM_RefineGrid(benchmark::State& state) {
    const int path = static_cast<int>(state.range(0));
    if (path == 2 && !spectral::wide_lanes_available()) {
        state.SkipWithError("no AVX2 on this processor");
        return;
    }
    const std::vector<float> x = series(true);
    std::vector<float> w;
    for (int g = 9800; g <= 10000; ++g)
        w.push_back(static_cast<float>(g) / 100.0f / static_cast<float>(kN) * 6.2831855f);
    const spectral::Lanes lanes = path == 2 ? spectral::Lanes::wide : spectral::Lanes::baseline;
    const int width = spectral::lane_count(lanes);
    spectral::WaveSums out[spectral::kMaxLanes];
    for (auto _ : state) {
        float sum = 0.0f;
        for (std::size_t k = 0; k < w.size(); k += path == 0 ? 1 : width) {
            const int count = path == 0 ? 1 : static_cast<int>(std::min<std::size_t>(width, w.size() - k));
            if (path == 0)
                out[0] = spectral::wave_sums(x, 1, kN, w[k]);
            else
                spectral::wave_sums_lanes(x, 1, kN, &w[k], count, out, lanes);
            sum += out[0].sxs;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_RefineGrid)->DenseRange(0, 2)->ArgName("lanes")->Unit(benchmark::kMillisecond);

// Runs the program in a scratch directory holding the generated "specin.csv".
void BM_SorvspecEndToEnd(benchmark::State& state) {
    const bool noisy = state.range(0) != 0;
    namespace fs = std::filesystem;
    const fs::path dir = sorv_test::new_temp_dir("sorvspec-bench");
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
