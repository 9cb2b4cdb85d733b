// Interruption of running programs.
//
// An analysis run (a sorvspec scan long enough never to end by itself) that
// gets the interrupt, hang-up or termination signal after its output has
// begun ends with its console line ("Interrupt" / "Hangup" / "Killed") on
// standard error and exit status 1, and its outputs hold exactly the whole
// lines written until then:
// the scan output equals, byte for byte, the output of a finished scan over
// the same number of steps, and the log is a whole-line prefix of that run's log.
//
// An analysis run whose console is a pipe nobody reads any more (the reader
// gone) loses its console lines but still ends normally with the same files.
//
// sorvflip and sorvsplit stopped by a signal while waiting for the final key
// on a terminal leave the terminal settings as they found them.
#include <signal.h>
#include <termios.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run_program.h"

namespace {

using sorv_test::Input;
using sorv_test::Output;
using sorv_test::RunResult;
using sorv_test::Scratch;
using namespace std::chrono_literals;

// A scan input: 400 observations, a tenth of a cycle per step, from step 1 to `to`.
std::string scan_input(long to) {
    std::string text = "400,10,1," + std::to_string(to) + ",1900,0.25\r\n";
    for (int i = 1; i <= 400; ++i) {
        char value[32];
        std::snprintf(value, sizeof value, "%.4f", std::sin(0.3 * i) + 0.5 * std::cos(0.05 * i) + 0.1 * (i % 7));
        text += value;
        text += i % 10 == 0 ? "\r\n" : ",";
    }
    return text;
}

int count_lines(const std::string& text) {
    int n = 0;
    for (char c : text) n += c == '\n';
    return n;
}

bool whole_lines(const std::string& text) { return text.empty() || text.ends_with("\r\n"); }

struct SignalCase {
    int sig;
    const char* console_line;
};

// A failed case is reported by its console line, not by its bytes.
void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.console_line; }

class InterruptedScan : public ::testing::TestWithParam<SignalCase> {};

TEST_P(InterruptedScan, LeavesWholeLines) {
    const SignalCase c = GetParam();
    Scratch run;
    run.write("specin.csv", scan_input(2000000000));
    sorv_test::RunOptions options;
    options.cwd = run.dir;
    options.input = Input::file("/dev/null");
    // Signalled only once the scan output has begun to reach its file.
    options.signals.numbers = {c.sig};
    options.signals.once_file_written = "specout.csv";
    options.signals.pause = 30ms;
    options.timeout = 420s;
    const RunResult r = sorv_test::run_program("sorvspec", options);
    ASSERT_EQ(r.signals_sent, 1) << (r.timed_out ? "the scan output never began" : "the scan ended by itself");
    ASSERT_FALSE(r.timed_out) << "no end after the signal";
    ASSERT_EQ(r.signal, 0) << "ended by signal " << r.signal;
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, std::string(c.console_line) + "\n");
    EXPECT_EQ(r.out, "");

    const std::string out = run.read("specout.csv");
    const std::string log = run.read("speclog.csv");
    ASSERT_TRUE(whole_lines(out));
    ASSERT_TRUE(whole_lines(log));
    const int steps = count_lines(out);
    ASSERT_GT(steps, 0);

    // The same scan run to its end over exactly that many steps.
    Scratch finished;
    finished.write("specin.csv", scan_input(steps));
    options = {};
    options.cwd = finished.dir;
    options.input = Input::file("/dev/null");
    options.timeout = 600s;
    const RunResult ref = sorv_test::run_program("sorvspec", options);
    ASSERT_FALSE(ref.timed_out);
    ASSERT_EQ(ref.status, 0);
    EXPECT_EQ(out, finished.read("specout.csv"));
    // The log line of a peak follows its step's scan line, so the signal may
    // have come between the two: at most that last log line is missing.
    const std::string full_log = finished.read("speclog.csv");
    EXPECT_EQ(full_log.compare(0, log.size(), log), 0);
    EXPECT_LE(count_lines(full_log) - count_lines(log), 1);
}

INSTANTIATE_TEST_SUITE_P(Signal, InterruptedScan,
                         ::testing::Values(SignalCase{SIGINT, "Interrupt"}, SignalCase{SIGTERM, "Killed"},
                                           SignalCase{SIGHUP, "Hangup"}),
                         [](const auto& info) {
                             return info.param.sig == SIGINT ? "Interrupt"
                                    : info.param.sig == SIGHUP ? "HangUp"
                                                               : "Terminate";
                         });

// --- A console that has gone ------------------------------------------------------

struct ClosedConsoleCase {
    const char* program;
    const char* input_name;
    const char* input;
    std::vector<const char*> outputs;
};

void PrintTo(const ClosedConsoleCase& c, std::ostream* os) { *os << c.program; }

class ClosedConsole : public ::testing::TestWithParam<ClosedConsoleCase> {};

TEST_P(ClosedConsole, RunEndsWithTheSameFiles) {
    const ClosedConsoleCase c = GetParam();
    Scratch normal, gone;
    normal.write(c.input_name, c.input);
    gone.write(c.input_name, c.input);

    const RunResult plain = sorv_test::run_program(c.program, {}, normal.dir);
    ASSERT_EQ(plain.status, 0);
    ASSERT_FALSE(plain.out.empty() && plain.err.empty()) << "the case needs console output";

    sorv_test::RunOptions options;
    options.cwd = gone.dir;
    options.input = Input::file("/dev/null");
    options.out = options.err = Output::kGone;  // no reader: every console write meets a closed pipe
    options.timeout = 120s;
    const RunResult r = sorv_test::run_program(c.program, options);
    ASSERT_FALSE(r.timed_out);
    ASSERT_EQ(r.signal, 0) << "ended by signal " << r.signal;
    EXPECT_EQ(r.status, 0);
    for (const char* name : c.outputs) EXPECT_EQ(gone.read(name), normal.read(name)) << name;
}

INSTANTIATE_TEST_SUITE_P(
    Program, ClosedConsole,
    ::testing::Values(ClosedConsoleCase{"sorvreg", "regin.csv",
                                        "2,5\r\n1,2,3.5\r\n2,1,4\r\n3,5,9.25\r\n4,3,8\r\n5,6,12.5\r\n",
                                        {"reglog.csv", "regout.csv"}},
                      ClosedConsoleCase{"sorvfactor", "factorin.csv",
                                        "3,4\r\n1,2,3\r\n2,1,4\r\n3,5,2\r\n4,3,6\r\n",
                                        {"factorlog.csv", "factorout.csv"}}),
    [](const auto& info) { return std::string(info.param.program); });

// --- The key wait on a terminal -------------------------------------------------

bool same_settings(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

struct KeyWaitCase {
    const char* program;
    const char* input_name;
    const char* input;
    int sig;
};

void PrintTo(const KeyWaitCase& c, std::ostream* os) { *os << c.program << " " << strsignal(c.sig); }

class KeyWait : public ::testing::TestWithParam<KeyWaitCase> {};

TEST_P(KeyWait, SignalRestoresTheTerminal) {
    const KeyWaitCase c = GetParam();
    Scratch dir;
    dir.write(c.input_name, c.input);
    sorv_test::RunOptions options;
    options.args = {c.input_name};
    options.cwd = dir.dir;
    options.terminal = true;
    // The key wait has begun when the final line is shown and the terminal
    // has been put in its key-by-key mode.
    options.signals.numbers = {c.sig};
    options.signals.once_shown = "Finished, hit any key to exit";
    options.signals.once_key_by_key = true;
    options.timeout = 180s;
    const RunResult r = sorv_test::run_program(c.program, options);
    ASSERT_NE(r.terminal_before.c_lflag & ICANON, 0u);
    ASSERT_EQ(r.signals_sent, 1) << "no key wait; shown: " << r.out;
    ASSERT_FALSE(r.timed_out) << "no end after the signal";
    EXPECT_EQ(r.signal, c.sig);
    EXPECT_TRUE(same_settings(r.terminal_before, r.terminal_after));
}

constexpr const char* kTable = "a,b,c\r\n1,2,3\r\n";
constexpr const char* kTemplate =
    "x,19900101,19900103,1,1,\r\n"
    "n,,\r\n"
    "h,A,B\r\n"
    "t,First,Second\r\n"
    "19900101,1,4\r\n"
    "19900102,2,5\r\n"
    "19900103,3,6\r\n";

INSTANTIATE_TEST_SUITE_P(
    Program, KeyWait,
    ::testing::Values(KeyWaitCase{"sorvflip", "table.csv", kTable, SIGINT},
                      KeyWaitCase{"sorvflip", "table.csv", kTable, SIGTERM},
                      KeyWaitCase{"sorvsplit", "series.csv", kTemplate, SIGINT},
                      KeyWaitCase{"sorvsplit", "series.csv", kTemplate, SIGTERM}),
    [](const auto& info) {
        return std::string(info.param.program) + (info.param.sig == SIGINT ? "_INT" : "_TERM");
    });

}  // namespace
