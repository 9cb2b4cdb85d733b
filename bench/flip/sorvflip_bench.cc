// Times sorvflip on a generated ragged CSV file of about 100 MB (or the size
// in MB given as the first argument): wall time and peak resident memory of
// each run, taken from the child process.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "make_ragged_csv.h"

int main(int argc, char** argv) {
    const uint64_t megabytes = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 100;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    char dir_template[] = "/tmp/sorv-flip-bench-XXXXXX";
    const std::string dir = mkdtemp(dir_template);
    const std::string input = dir + "/ragged.csv";
    make_ragged_csv(input, megabytes * 1000 * 1000);
    struct stat st;
    stat(input.c_str(), &st);
    std::printf("input: %.1f MB\n", static_cast<double>(st.st_size) / 1e6);

    const std::string exe = std::string(SORV_BIN_DIR) + "/sorvflip";
    std::vector<double> seconds;
    long peak_kb = 0;
    for (int i = 0; i < runs; ++i) {
        auto start = std::chrono::steady_clock::now();
        pid_t pid = fork();
        if (pid == 0) {
            int null_in = open("/dev/null", O_RDONLY), null_out = open("/dev/null", O_WRONLY);
            dup2(null_in, 0);
            dup2(null_out, 1);
            execl(exe.c_str(), "sorvflip", input.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        int status;
        struct rusage usage;
        wait4(pid, &status, 0, &usage);
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::printf("sorvflip failed\n");
            return 1;
        }
        seconds.push_back(s);
        peak_kb = std::max(peak_kb, usage.ru_maxrss);
        std::printf("run %d: %.3f s wall, %.3f s user, %.3f s system, peak %.1f MB\n", i + 1, s,
                    static_cast<double>(usage.ru_utime.tv_sec) + usage.ru_utime.tv_usec / 1e6,
                    static_cast<double>(usage.ru_stime.tv_sec) + usage.ru_stime.tv_usec / 1e6, peak_kb / 1000.0);
    }
    std::sort(seconds.begin(), seconds.end());
    std::printf("best %.3f s, median %.3f s, peak memory %.1f MB = %.2f x the input\n", seconds.front(),
                seconds[seconds.size() / 2], peak_kb / 1000.0,
                static_cast<double>(peak_kb) * 1000.0 / static_cast<double>(st.st_size));
    std::system(("rm -rf '" + dir + "'").c_str());
    return 0;
}
