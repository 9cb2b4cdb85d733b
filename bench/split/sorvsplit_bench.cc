// Times sorvsplit on a generated template and reports its peak memory.
//
//   sorvsplit_bench generate <file> [series rows]   writes a template only
//   sorvsplit_bench [series rows [runs]]            generates one in a scratch
//                                                   directory and times runs
//
// The default template has 200 series of 20 000 daily rows (about 40 MB):
// values with three decimals, a few leading empty cells and trailing "n/a"
// texts per column, and the marker NA scattered inside the data.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "run_program.h"

namespace {

uint64_t next_random(uint64_t& state) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
}

void generate(const std::string& path, int series, int rows) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) {
        std::perror(path.c_str());
        std::exit(1);
    }
    std::string line;
    // Daily rows from 1 January 1950; the end date is that of the last row.
    const auto first = std::chrono::sys_days{std::chrono::year{1950} / 1 / 1};
    const std::chrono::year_month_day last{first + std::chrono::days{rows - 1}};
    char end[16];
    std::snprintf(end, sizeof end, "%04d%02u%02u", static_cast<int>(last.year()),
                  static_cast<unsigned>(last.month()), static_cast<unsigned>(last.day()));
    line = "Generated,19500101," + std::string(end) + ",1,1,NA,-999,\r\n";
    line += "\r\nGenerated template for timing\r\n\r\n\r\n\r\n\r\n";
    std::string units = "", freq = "", titles = "";
    for (int s = 1; s <= series; ++s) {
        units += ",index";
        freq += ",D";
        titles += ",Series number " + std::to_string(s) + " of prices";
    }
    line += units + "\r\n" + freq + "\r\n" + titles + "\r\n";
    std::fputs(line.c_str(), out);

    uint64_t state = 0x9e3779b97f4a7c15ull;
    for (int r = 0; r < rows; ++r) {
        line.clear();
        for (int s = 1; s <= series; ++s) {
            line += ',';
            const int lead = s % 7, tail = s % 5;
            if (r < lead) continue;                  // leading empty cells
            if (r >= rows - tail) {                  // trailing texts
                line += "n/a";
                continue;
            }
            const uint64_t x = next_random(state);
            if (x % 500 == 0) {
                line += "NA";
                continue;
            }
            char value[32];
            std::snprintf(value, sizeof value, "%llu.%03llu",
                          static_cast<unsigned long long>(x % 20000),
                          static_cast<unsigned long long>((x >> 20) % 1000));
            line += value;
        }
        line += "\r\n";
        std::fputs(line.c_str(), out);
    }
    std::fclose(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::string(argv[1]) == "generate") {
        generate(argv[2], argc > 3 ? std::atoi(argv[3]) : 200,
                 argc > 4 ? std::atoi(argv[4]) : 20000);
        return 0;
    }
    const int series = argc > 1 ? std::atoi(argv[1]) : 200;
    const int rows = argc > 2 ? std::atoi(argv[2]) : 20000;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 3;

    const std::filesystem::path dir = sorv_test::new_temp_dir("sorvsplit-bench");
    generate(dir / "template.csv", series, rows);
    const auto size = std::filesystem::file_size(dir / "template.csv");
    std::printf("template: %d series x %d rows, %.1f MB\n", series, rows, size / 1e6);
    // Input from /dev/null; the CPU times show the cost even when other work
    // shares the machine.
    const sorv_test::RunOptions run = sorv_test::timed_run(dir, {"template.csv"});
    for (int i = 0; i < runs; ++i) {
        std::filesystem::remove_all(dir / "template");
        const sorv_test::RunResult f = sorv_test::run_program("sorvsplit", run);
        if (f.status != 0) {
            std::fprintf(stderr, "sorvsplit did not end with status 0\n");
            return 1;
        }
        std::printf("run %d: %.3f s wall (%.3f s user + %.3f s system), peak memory %.1f MB"
                    " (%.2f x file size)\n",
                    i + 1, f.wall_seconds, f.user_seconds, f.system_seconds, f.peak_kb / 1e3,
                    f.peak_kb * 1e3 / static_cast<double>(size));
    }
    std::filesystem::remove_all(dir);
    return 0;
}
