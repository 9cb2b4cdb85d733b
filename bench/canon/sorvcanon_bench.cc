// Timing of sorvcanon on 50 000 observations of 100 variables (p = 89,
// q = 11, about 55 MB of input): the program end to end (process start,
// reading, analysis, writing) and its two numerical stages in-process.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "canor.h"
#include "corre.h"
#include "run_program.h"

namespace {

constexpr int kN = 50000, kP = 89, kQ = 11, kT = kP + kQ;

// Observations with a few common factors, so that the sets really correlate;
// column-major with leading dimension kN.
const std::vector<float>& data() {
    static const std::vector<float> x = [] {
        std::vector<float> v(static_cast<std::size_t>(kN) * kT);
        std::mt19937 gen(42);
        std::normal_distribution<float> z(0.0f, 1.0f);
        std::vector<float> w(static_cast<std::size_t>(kT) * 3);
        for (float& e : w) e = z(gen);
        for (int i = 0; i < kN; ++i) {
            const float f[3] = {z(gen), z(gen), z(gen)};
            for (int j = 0; j < kT; ++j) {
                const float common = w[j * 3] * f[0] + w[j * 3 + 1] * f[1] + w[j * 3 + 2] * f[2];
                v[static_cast<std::size_t>(j) * kN + i] = 100.0f + 10.0f * (common + z(gen));
            }
        }
        return v;
    }();
    return x;
}

// A scratch directory holding canonin.csv, written once, removed at exit.
struct ScratchDir {
    std::filesystem::path path;
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

const std::filesystem::path& input_dir() {
    static const ScratchDir dir{[] {
        const std::string templ = sorv_test::new_temp_dir("sorv-bench-canon").string();
        const std::vector<float>& x = data();
        std::FILE* f = std::fopen((std::filesystem::path(templ) / "canonin.csv").c_str(), "wb");
        if (!f) std::abort();
        std::fprintf(f, "%d,%d,%d\r\n", kP, kQ, kN);
        for (int i = 0; i < kN; ++i)
            for (int j = 0; j < kT; ++j)
                std::fprintf(f, "%.6f%s", x[static_cast<std::size_t>(j) * kN + i], j + 1 < kT ? "," : "\r\n");
        std::fclose(f);
        return std::filesystem::path(templ);
    }()};
    return dir.path;
}

void BM_SorvcanonEndToEnd(benchmark::State& state) {
    const std::filesystem::path dir = input_dir();
    state.counters["input_MB"] =
        static_cast<double>(std::filesystem::file_size(dir / "canonin.csv")) / 1e6;
    const sorv_test::RunOptions run = sorv_test::timed_run(dir);
    double cpu_seconds = 0.0;
    for (auto _ : state) {
        const sorv_test::RunResult r = sorv_test::run_program("sorvcanon", run);
        if (r.status != 0) state.SkipWithError("sorvcanon failed");
        // The machine may be shared: the processor time of the run is reported beside the wall time.
        cpu_seconds += r.cpu_seconds();
    }
    state.counters["child_cpu_ms"] = 1e3 * cpu_seconds / static_cast<double>(state.iterations());
    // No peak memory: this process holds the data as well, and a started
    // process counts from a copy of it.
}
BENCHMARK(BM_SorvcanonEndToEnd)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_Corre(benchmark::State& state) {
    const std::vector<float>& x = data();
    std::vector<float> means(kT), stds(kT), rx(kT * kT), r(kT * (kT + 1) / 2), dsum(kT), dev(kT), tmean(kT);
    for (auto _ : state) {
        corre(kN, kT, kCorreInMemory, x.data(), means.data(), stds.data(), rx.data(), r.data(), dsum.data(), dev.data(),
              tmean.data());
        benchmark::DoNotOptimize(r.data());
    }
}
BENCHMARK(BM_Corre)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Canor(benchmark::State& state) {
    const std::vector<float>& x = data();
    std::vector<float> means(kT), stds(kT), rx(kT * kT), r(kT * (kT + 1) / 2), dsum(kT), dev(kT), tmean(kT);
    corre(kN, kT, kCorreInMemory, x.data(), means.data(), stds.data(), rx.data(), r.data(), dsum.data(), dev.data(),
          tmean.data());
    std::vector<float> roots(kQ), wilks(kQ), cancorr(kQ), chi2(kQ), rcoef(kQ * kQ), lcoef(kP * kQ);
    std::vector<float> work(std::max(kT * kT, kP * kQ + 2 * kQ * kQ));
    std::vector<int32_t> df(kQ), pivots(2 * kP);
    for (auto _ : state) {
        canor(kN, kP, kQ, r.data(), roots.data(), wilks.data(), cancorr.data(), chi2.data(), df.data(),
              rcoef.data(), lcoef.data(), work.data(), pivots.data());
        benchmark::DoNotOptimize(lcoef.data());
    }
}
BENCHMARK(BM_Canor)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
