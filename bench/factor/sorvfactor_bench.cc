// Times sorvfactor end to end (process start, reading, computing, writing) on
// a generated "factorin.csv" in a scratch directory, and prints each wall time
// and CPU time with the best and the median.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

extern char** environ;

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

struct Timing {
    double wall = 0;  // seconds from start to end of the process
    double cpu = 0;   // its user plus system time, telling apart waiting on a busy machine
};

Timing run_once(const fs::path& dir) {
    const std::string exe = std::string(SORV_BIN_DIR) + "/sorvfactor";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>(exe.c_str()), nullptr};
    const fs::path old = fs::current_path();
    fs::current_path(dir);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, environ) != 0) std::exit(1);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const auto stop = std::chrono::steady_clock::now();
    fs::current_path(old);
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "sorvfactor failed\n");
        std::exit(1);
    }
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return {std::chrono::duration<double>(stop - start).count(), seconds(usage.ru_utime) + seconds(usage.ru_stime)};
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 5;
    const int n = argc > 2 ? std::atoi(argv[2]) : 50000;
    const int m = argc > 3 ? std::atoi(argv[3]) : 71;
    char templ[] = "/tmp/bench-sorvfactor-XXXXXX";
    if (!mkdtemp(templ)) return 1;
    const fs::path dir = templ;
    generate(dir / "factorin.csv", n, m);
    std::printf("sorvfactor, %d observations of %d variables (%.1f MB input)\n", n, m,
                static_cast<double>(fs::file_size(dir / "factorin.csv")) / 1e6);
    std::vector<double> wall, cpu;
    for (int r = 0; r < runs; ++r) {
        const Timing t = run_once(dir);
        wall.push_back(t.wall);
        cpu.push_back(t.cpu);
        std::printf("  run %d: wall %.3f s, cpu %.3f s\n", r + 1, t.wall, t.cpu);
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    if (!wall.empty())
        std::printf("wall: best %.3f s, median %.3f s; cpu: best %.3f s, median %.3f s\n", wall.front(),
                    wall[wall.size() / 2], cpu.front(), cpu[cpu.size() / 2]);
    fs::remove_all(dir);
}
