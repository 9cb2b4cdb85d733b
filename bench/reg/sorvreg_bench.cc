// sorvreg on a generated table of 50 000 observations of 71 independent
// variables (about 40 MB of text): the whole program as a separate process,
// then its two halves in this process: reading the table with the record
// reader, and the arithmetic (moments, correlations, inverse, coefficients).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "recio.h"
#include "run_program.h"
#include "tregr_calc.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kObs = 50000;
constexpr int32_t kVars = 71;

struct Data {
    fs::path dir;
    std::vector<float> table;  // the values as the program reads them
    ~Data() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

const Data& data() {
    static Data d = [] {
        Data out;
        out.dir = sorv_test::new_temp_dir("sorvreg-bench");
        std::FILE* f = std::fopen((out.dir / "regin.csv").c_str(), "wb");
        if (!f) std::abort();
        std::mt19937 gen(2024);
        std::normal_distribution<double> g(0.0, 1.0);
        std::fprintf(f, "%d,%d\r\n", kVars, kObs);
        out.table.reserve(static_cast<std::size_t>(kObs) * (kVars + 1));
        char buf[64];
        for (int i = 0; i < kObs; ++i) {
            double y = 10.0;
            for (int j = 0; j <= kVars; ++j) {
                double v;
                if (j < kVars) {
                    v = 100.0 * j + 1000.0 * g(gen);
                    y += (j % 3 - 1) * 0.25 * v;
                } else {
                    v = y + 500.0 * g(gen);
                }
                std::snprintf(buf, sizeof buf, "%.5f", v);
                std::fputs(buf, f);
                std::fputs(j < kVars ? "," : "\r\n", f);
                out.table.push_back(std::strtof(buf, nullptr));
            }
        }
        std::fclose(f);
        return out;
    }();
    return d;
}

// Wall time of the whole run, and (counter child_cpu_ms) the processor time
// the program itself used: on a shared machine the first includes waiting for
// a processor, the second does not.
void BM_SorvregWholeProgram(benchmark::State& state) {
    const Data& d = data();
    const sorv_test::RunOptions run = sorv_test::timed_run(d.dir);
    double cpu_seconds = 0.0;
    for (auto _ : state) {
        const sorv_test::RunResult r = sorv_test::run_program("sorvreg", run);
        if (r.status != 0) state.SkipWithError("sorvreg failed");
        cpu_seconds += r.cpu_seconds();
    }
    state.counters["child_cpu_ms"] = 1e3 * cpu_seconds / static_cast<double>(state.iterations());
    // No peak memory: this process holds the data as well, and a started
    // process counts from a copy of it.
    state.SetBytesProcessed(state.iterations() *
                            static_cast<int64_t>(fs::file_size(d.dir / "regin.csv")));
}

void BM_ReadTable(benchmark::State& state) {
    const Data& d = data();
    const std::string path = (d.dir / "regin.csv").string();
    std::vector<float> table(d.table.size());
    const std::size_t cols = kVars + 1;
    for (auto _ : state) {
        open_unit(3, path);
        int32_t k = 0, n = 0;
        read_list(3, {&k, &n});
        for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i)
            read_list(3, {std::span<float>(table.data() + i * cols, cols)});
        close_unit(3);
        benchmark::DoNotOptimize(table.data());
    }
    if (table != d.table) state.SkipWithError("values read differ from the generated ones");
}

void BM_Arithmetic(benchmark::State& state) {
    const Data& d = data();
    const std::size_t k = kVars, m = k + 1;
    std::vector<float> mean(m), cross(m * m), dev(kCrossBlock * m), corr(k * k), sd(k), ssq(k), ry(k), beta(k),
        b(k), seb(k);
    std::vector<int32_t> prow(k), pcol(k);
    const TregrWork w{mean, cross, dev, corr, sd, ssq, ry, beta, b, seb, prow, pcol};
    for (auto _ : state) {
        tregr_describe(d.table.data(), kObs, kVars, w);
        benchmark::DoNotOptimize(tregr_fit(kObs, kVars, w));
    }
}

BENCHMARK(BM_SorvregWholeProgram)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ReadTable)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Arithmetic)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
