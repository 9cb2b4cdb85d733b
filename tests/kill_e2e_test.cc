// The analysis programs ended from outside at any moment.
//
// Killed outright (SIGKILL, which no program can catch or delay) at random
// moments of a long run over the outputs of an earlier, longer run: each
// output either still holds the earlier content untouched (the program had
// not opened it yet) or holds a beginning of what a whole run writes, with
// nothing of the earlier content behind it, since an output is emptied when
// it is opened. Outputs are opened in a fixed order, so an output opened
// after one left untouched is untouched too. The beginning is checked byte
// for byte, not line by line: the last line may be cut short, because the
// kill can come while the system is taking a write in part, and nothing runs
// after a kill to cut the file back to its last whole line.
//
// A hang-up ignored when the program started stays ignored.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "run_program.h"

namespace {

using sorv_test::RunResult;
using sorv_test::Scratch;
using namespace std::chrono_literals;

// A value of observation i, variable j: varied, and correlated across j.
std::string value(int i, int j) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", std::sin(0.37 * i + 1.3 * j) + 0.01 * ((i * 7 + j * 3) % 11) + 0.2 * j);
    return text;
}

// A counts line, then `rows` lines of `cols` values.
std::string table(const std::string& counts, int rows, int cols) {
    std::string text = counts + "\r\n";
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < cols; ++j) {
            text += value(i, j);
            text += j + 1 < cols ? "," : "\r\n";
        }
    }
    return text;
}

struct LongRun {
    const char* program;
    const char* input_name;
    std::function<std::string()> input;
    std::vector<std::string> outputs;  // in the order the program opens them
};

// Sizes that keep each program busy for a while after it opened its first
// output, with at least one output larger than the buffer a unit writes at
// a time, so that a kill can find an output partly written. The sanitizer
// build, many times slower, gets fewer observations and scan steps.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kShrink = 3;
#else
constexpr int kShrink = 1;
#endif

const std::vector<LongRun>& long_runs() {
    static const std::vector<LongRun> list = {
        {"sorvreg", "regin.csv",
         [] {
             const int n = 3000 / kShrink;
             return table("150," + std::to_string(n), n, 151);
         },
         {"reglog.csv", "regout.csv"}},
        {"sorvfactor", "factorin.csv",
         [] {
             const int n = 2000 / kShrink;
             return table("150," + std::to_string(n), n, 150);
         },
         {"factorlog.csv", "factorout.csv"}},
        {"sorvcanon", "canonin.csv",
         [] {
             const int n = 2000 / kShrink;
             return table("60,60," + std::to_string(n), n, 120);
         },
         {"canonlog.txt", "canonout.csv"}},
        {"sorvspec", "specin.csv",
         [] { return table("400,10,1," + std::to_string(8000 / kShrink) + ",1900,0.25", 40, 10); },
         {"specout.csv", "speclog.csv"}},
        {"sorvhpfilt", "sorvextin.csv",
         [] {
             const int n = 300000 / kShrink;
             return table("1," + std::to_string(n) + ",1600", n, 1);
         },
         {"sorvextout.csv"}},
    };
    return list;
}

bool starts(const std::string& text, const std::string& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

RunResult run(const Scratch& dir, const LongRun& p, std::chrono::milliseconds kill_after) {
    sorv_test::RunOptions options;
    options.cwd = dir.dir;
    options.input = sorv_test::Input::file("/dev/null");
    options.out = options.err = sorv_test::Output::kNull;
    if (kill_after.count() >= 0) {
        options.signals.numbers = {SIGKILL};
        options.signals.pause = kill_after;
    }
    options.timeout = 300s;
    return sorv_test::run_program(p.program, options);
}

class Killed : public ::testing::TestWithParam<int> {};

TEST_P(Killed, OutputsHoldOnlyAStartOfTheNew) {
    const LongRun& p = long_runs()[static_cast<std::size_t>(GetParam())];
    const std::string input = p.input();

    Scratch clean_dir;
    clean_dir.write(p.input_name, input);
    const RunResult clean = run(clean_dir, p, -1ms);
    ASSERT_EQ(clean.status, 0);
    std::vector<std::string> want;
    for (const std::string& o : p.outputs) want.push_back(clean_dir.read(o));

    // The earlier run's outputs: longer than the new ones, so that any of
    // their content left behind new lines would show.
    std::vector<std::string> old;
    for (const std::string& w : want) {
        std::string text;
        while (text.size() <= w.size()) text += "line of an earlier run\r\n";
        old.push_back(text);
    }

    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const auto whole = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::duration<double>(clean.wall_seconds));
    std::uniform_int_distribution<long> moment(0, whole.count());
    for (int k = 0; k < 3; ++k) {
        const std::chrono::milliseconds at(moment(random));
        SCOPED_TRACE("killed after " + std::to_string(at.count()) + " ms of about " + std::to_string(whole.count()));
        Scratch dir;
        dir.write(p.input_name, input);
        for (std::size_t i = 0; i < p.outputs.size(); ++i) dir.write(p.outputs[i], old[i]);
        const RunResult r = run(dir, p, at);
        ASSERT_FALSE(r.timed_out);
        EXPECT_EQ(dir.read(p.input_name), input);
        if (r.signal != SIGKILL) {  // the run ended first (the kill may still have been sent, too late)
            EXPECT_EQ(r.signal, 0);
            EXPECT_EQ(r.status, 0);
            for (std::size_t i = 0; i < p.outputs.size(); ++i) EXPECT_EQ(dir.read(p.outputs[i]), want[i]);
            continue;
        }
        bool later_opened = false;
        for (std::size_t i = p.outputs.size(); i-- > 0;) {
            const std::string got = dir.read(p.outputs[i]);
            if (got == old[i]) {
                EXPECT_FALSE(later_opened) << p.outputs[i] << " untouched, but a later output was opened";
            } else {
                later_opened = true;
                EXPECT_TRUE(starts(want[i], got))
                    << p.outputs[i] << " (" << got.size() << " bytes) is not a beginning of the new content";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Program, Killed, ::testing::Range(0, 5), [](const ::testing::TestParamInfo<int>& info) {
    return std::string(long_runs()[static_cast<std::size_t>(info.param)].program);
});

// A hang-up ignored at the start (a run under nohup) stays ignored: the
// termination request that follows it ends the run.
TEST(HangUp, IgnoredAtTheStartStaysIgnored) {
    Scratch dir;
    dir.write("specin.csv", table("400,10,1,2000000000,1900,0.25", 40, 10));  // a scan that never ends
    sorv_test::RunOptions options;
    options.cwd = dir.dir;
    options.input = sorv_test::Input::file("/dev/null");
    options.ignored_signals = {SIGHUP};
    options.signals.numbers = {SIGHUP, SIGTERM};
    options.signals.once_file_written = "specout.csv";
    options.signals.pause = 50ms;
    options.timeout = 300s;
    const RunResult r = sorv_test::run_program("sorvspec", options);
    ASSERT_EQ(r.signals_sent, 2);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Killed\n");
    const std::string out = dir.read("specout.csv");
    EXPECT_TRUE(out.ends_with("\r\n"));
}

}  // namespace
