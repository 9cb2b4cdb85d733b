// Times sorvfactor end to end (process start, reading, computing, writing) on
// a generated "factorin.csv" in a scratch directory, and prints each wall time,
// CPU time and peak memory, with the best and the median.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "run_program.h"

namespace fs = std::filesystem;

namespace {

// Observations of m variables driven by a few common factors, 7 significant
// digits each, as the host writes them.
void generate(const fs::path& file, int n, int m) {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) std::exit(1);
    std::mt19937 gen(7);
    std::normal_distribution<double> z(0.0, 1.0);
    const int factors = 4;
    std::vector<double> load(static_cast<std::size_t>(m) * factors), mu(m), sigma(m);
    for (auto& l : load) l = z(gen);
    for (int j = 0; j < m; ++j) {
        mu[j] = 100.0 * z(gen);
        sigma[j] = 1.0 + std::fabs(z(gen)) * 10.0;
    }
    std::fprintf(f, "%d,%d\r\n", m, n);
    for (int i = 0; i < n; ++i) {
        double fac[factors];
        for (auto& v : fac) v = z(gen);
        for (int j = 0; j < m; ++j) {
            double v = z(gen);
            for (int q = 0; q < factors; ++q) v += load[static_cast<std::size_t>(j) * factors + q] * fac[q];
            std::fprintf(f, j + 1 < m ? "%.7g," : "%.7g\r\n", mu[j] + sigma[j] * v);
        }
    }
    std::fclose(f);
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 5;
    const int n = argc > 2 ? std::atoi(argv[2]) : 50000;
    const int m = argc > 3 ? std::atoi(argv[3]) : 71;
    const fs::path dir = sorv_test::new_temp_dir("bench-sorvfactor");
    generate(dir / "factorin.csv", n, m);
    std::printf("sorvfactor, %d observations of %d variables (%.1f MB input)\n", n, m,
                static_cast<double>(fs::file_size(dir / "factorin.csv")) / 1e6);
    const sorv_test::RunOptions run = sorv_test::timed_run(dir);
    std::vector<double> wall, cpu;
    long peak_kb = 0;
    for (int r = 0; r < runs; ++r) {
        const sorv_test::RunResult t = sorv_test::run_program("sorvfactor", run);
        if (t.status != 0) {
            std::fprintf(stderr, "sorvfactor failed\n");
            return 1;
        }
        // The CPU time tells apart waiting on a busy machine.
        wall.push_back(t.wall_seconds);
        cpu.push_back(t.cpu_seconds());
        peak_kb = std::max(peak_kb, t.peak_kb);
        std::printf("  run %d: wall %.3f s, cpu %.3f s, peak %.1f MB\n", r + 1, t.wall_seconds, t.cpu_seconds(),
                    static_cast<double>(t.peak_kb) / 1e3);
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    if (!wall.empty())
        std::printf("wall: best %.3f s, median %.3f s; cpu: best %.3f s, median %.3f s; peak memory %.1f MB\n",
                    wall.front(), wall[wall.size() / 2], cpu.front(), cpu[cpu.size() / 2],
                    static_cast<double>(peak_kb) / 1e3);
    fs::remove_all(dir);
}
