// Times sorvflip on a generated ragged CSV file of about 100 MB (or the size
// in MB given as the first argument): wall time and peak resident memory of
// each run, taken from the child process.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "make_ragged_csv.h"
#include "run_program.h"

int main(int argc, char** argv) {
    const uint64_t megabytes = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 100;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    const std::string dir = sorv_test::new_temp_dir("sorv-flip-bench").string();
    const std::string input = dir + "/ragged.csv";
    make_ragged_csv(input, megabytes * 1000 * 1000);
    struct stat st;
    stat(input.c_str(), &st);
    std::printf("input: %.1f MB\n", static_cast<double>(st.st_size) / 1e6);

    const sorv_test::RunOptions run = sorv_test::timed_run(dir, {input});
    std::vector<double> seconds;
    long peak_kb = 0;
    const std::string output = dir + "/ragged-flipped.csv";
    for (int i = 0; i < runs; ++i) {
        // Each run writes its output afresh, as a first run does: the previous
        // run's output is removed first, and the time the system takes to drop
        // its pages is not counted as this run's.
        unlink(output.c_str());
        sync();
        const sorv_test::RunResult r = sorv_test::run_program("sorvflip", run);
        if (r.status != 0) {
            std::printf("sorvflip failed\n");
            return 1;
        }
        seconds.push_back(r.wall_seconds);
        peak_kb = std::max(peak_kb, r.peak_kb);
        std::printf("run %d: %.3f s wall, %.3f s user, %.3f s system, peak %.1f MB\n", i + 1, r.wall_seconds,
                    r.user_seconds, r.system_seconds, peak_kb / 1000.0);
    }
    std::sort(seconds.begin(), seconds.end());
    std::printf("best %.3f s, median %.3f s, peak memory %.1f MB = %.2f x the input\n", seconds.front(),
                seconds[seconds.size() / 2], peak_kb / 1000.0,
                static_cast<double>(peak_kb) * 1000.0 / static_cast<double>(st.st_size));
    std::system(("rm -rf '" + dir + "'").c_str());
    return 0;
}
