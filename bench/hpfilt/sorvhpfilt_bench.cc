// Speed of sorvhpfilt: the filter alone, and the whole program (read,
// filter, write) on 1 000 000 observations, timed by the wall clock.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "hpfilter.h"

extern char** environ;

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

void BM_SorvhpfiltMillionEndToEnd(benchmark::State& state) {
    char dir[] = "/tmp/hpfilt-bench-XXXXXX";
    if (!mkdtemp(dir)) {
        state.SkipWithError("mkdtemp failed");
        return;
    }
    const std::string in = std::string(dir) + "/sorvextin.csv", out = std::string(dir) + "/sorvextout.csv";
    {
        std::FILE* f = std::fopen(in.c_str(), "wb");
        std::fprintf(f, "1,%d,1600\r\n", kN);
        for (double v : series()) std::fprintf(f, "%.9G,\r\n", v);
        std::fclose(f);
    }
    for (auto _ : state) {
        pid_t pid = 0;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, dir);
        char* argv[] = {const_cast<char*>(SORV_BIN_DIR "/sorvhpfilt"), nullptr};
        if (posix_spawn(&pid, SORV_BIN_DIR "/sorvhpfilt", &actions, nullptr, argv, environ) != 0) {
            state.SkipWithError("cannot start sorvhpfilt");
            break;
        }
        posix_spawn_file_actions_destroy(&actions);
        int ws = 0;
        waitpid(pid, &ws, 0);
        if (!WIFEXITED(ws) || WEXITSTATUS(ws) != 0) state.SkipWithError("sorvhpfilt failed");
    }
    unlink(in.c_str());
    unlink(out.c_str());
    rmdir(dir);
}
BENCHMARK(BM_SorvhpfiltMillionEndToEnd)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
