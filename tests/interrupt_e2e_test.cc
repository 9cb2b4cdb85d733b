// Interruption of running programs.
//
// An analysis run (a sorvspec scan long enough never to end by itself) that
// gets the interrupt or termination signal after its output has begun ends
// with its console line ("Interrupt" / "Killed") on standard error and exit
// status 1, and its outputs hold exactly the whole lines written until then:
// the scan output equals, byte for byte, the output of a finished scan over
// the same number of steps, and the log is a whole-line prefix of that run's log.
//
// An analysis run whose console is a pipe nobody reads any more (the reader
// gone) loses its console lines but still ends normally with the same files.
//
// sorvflip and sorvsplit stopped by a signal while waiting for the final key
// on a terminal leave the terminal settings as they found them.
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "run_program.h"

namespace {

using sorv_test::read_file;
using sorv_test::Scratch;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kBin = SORV_BIN_DIR;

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

// Starts the program in dir with its console streams in files there.
pid_t start(const std::string& program, const fs::path& dir) {
    const std::string exe = kBin + "/" + program;
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(127);
        const int in = open("/dev/null", O_RDONLY);
        const int out = open("console.out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open("console.err", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0) _exit(127);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

// Waits for the process; false (after killing it) when it outlives the limit.
bool wait_for(pid_t pid, int& status, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (waitpid(pid, &status, WNOHANG) == pid) return true;
        std::this_thread::sleep_for(5ms);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return false;
}

struct SignalCase {
    int sig;
    const char* console_line;
};

class InterruptedScan : public ::testing::TestWithParam<SignalCase> {};

TEST_P(InterruptedScan, EndsWithItsLineAndStatusOneLeavingWholeWrittenLines) {
    const SignalCase c = GetParam();
    Scratch run;
    run.write("specin.csv", scan_input(2000000000));
    const pid_t pid = start("sorvspec", run.dir);
    ASSERT_GT(pid, 0);

    // Signal only once the scan output has begun to reach its file.
    const auto deadline = std::chrono::steady_clock::now() + 300s;
    std::error_code ec;
    while (std::chrono::steady_clock::now() < deadline &&
           !(fs::exists(run.dir / "specout.csv", ec) && fs::file_size(run.dir / "specout.csv", ec) > 0)) {
        std::this_thread::sleep_for(5ms);
    }
    std::this_thread::sleep_for(30ms);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, WNOHANG), 0) << "the scan ended by itself";
    ASSERT_EQ(kill(pid, c.sig), 0);
    ASSERT_TRUE(wait_for(pid, status, 120s)) << "no end after the signal";

    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(run.read("console.err"), std::string(c.console_line) + "\n");
    EXPECT_EQ(run.read("console.out"), "");

    const std::string out = run.read("specout.csv");
    const std::string log = run.read("speclog.csv");
    ASSERT_TRUE(whole_lines(out));
    ASSERT_TRUE(whole_lines(log));
    const int steps = count_lines(out);
    ASSERT_GT(steps, 0);

    // The same scan run to its end over exactly that many steps.
    Scratch finished;
    finished.write("specin.csv", scan_input(steps));
    const pid_t ref = start("sorvspec", finished.dir);
    ASSERT_TRUE(wait_for(ref, status, 600s));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(out, finished.read("specout.csv"));
    // The log line of a peak follows its step's scan line, so the signal may
    // have come between the two: at most that last log line is missing.
    const std::string full_log = finished.read("speclog.csv");
    EXPECT_EQ(full_log.compare(0, log.size(), log), 0);
    EXPECT_LE(count_lines(full_log) - count_lines(log), 1);
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptedScan,
                         ::testing::Values(SignalCase{SIGINT, "Interrupt"}, SignalCase{SIGTERM, "Killed"}),
                         [](const auto& info) { return info.param.sig == SIGINT ? "Interrupt" : "Terminate"; });

// --- A console that has gone ------------------------------------------------------

struct ClosedConsoleCase {
    const char* program;
    const char* input_name;
    const char* input;
    std::vector<const char*> outputs;
};

class ClosedConsole : public ::testing::TestWithParam<ClosedConsoleCase> {};

TEST_P(ClosedConsole, RunEndsNormallyWithTheSameFiles) {
    const ClosedConsoleCase c = GetParam();
    Scratch normal, gone;
    normal.write(c.input_name, c.input);
    gone.write(c.input_name, c.input);

    const sorv_test::RunResult plain = sorv_test::run_program(c.program, {}, normal.dir);
    ASSERT_EQ(plain.status, 0);
    ASSERT_FALSE(plain.out.empty() && plain.err.empty()) << "the case needs console output";

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]);  // no reader: every console write meets a closed pipe
    const std::string exe = kBin + "/" + c.program;
    const pid_t pid = fork();
    if (pid == 0) {
        signal(SIGPIPE, SIG_DFL);
        if (chdir(gone.dir.c_str()) != 0) _exit(127);
        const int in = open("/dev/null", O_RDONLY);
        dup2(in, 0);
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    int status = 0;
    ASSERT_TRUE(wait_for(pid, status, 120s));
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    for (const char* name : c.outputs) EXPECT_EQ(gone.read(name), normal.read(name)) << name;
}

INSTANTIATE_TEST_SUITE_P(
    Programs, ClosedConsole,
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

class KeyWait : public ::testing::TestWithParam<KeyWaitCase> {};

TEST_P(KeyWait, SignalLeavesTerminalAsItWas) {
    const KeyWaitCase c = GetParam();
    Scratch dir;
    dir.write(c.input_name, c.input);
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios before{};
    ASSERT_EQ(tcgetattr(slave, &before), 0);
    ASSERT_NE(before.c_lflag & ICANON, 0u);

    const std::string exe = kBin + "/" + c.program;
    const pid_t pid = fork();
    if (pid == 0) {
        setsid();
        ioctl(slave, TIOCSCTTY, 0);
        dup2(slave, 0);
        dup2(slave, 1);
        dup2(slave, 2);
        close(master);
        if (chdir(dir.dir.c_str()) != 0) _exit(127);
        execl(exe.c_str(), exe.c_str(), c.input_name, static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(pid, 0);

    // The key wait has begun when the final line is shown and the terminal
    // has been put in its key-by-key mode.
    std::string shown;
    termios during{};
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    bool waiting = false;
    while (!waiting && std::chrono::steady_clock::now() < deadline) {
        char buf[256];
        const ssize_t k = read(master, buf, sizeof buf);
        if (k > 0) shown.append(buf, static_cast<size_t>(k));
        waiting = shown.find("Finished, hit any key to exit") != std::string::npos &&
                  tcgetattr(slave, &during) == 0 && (during.c_lflag & ICANON) == 0;
        if (!waiting) std::this_thread::sleep_for(5ms);
    }
    ASSERT_TRUE(waiting) << "no key wait; shown: " << shown;

    ASSERT_EQ(kill(pid, c.sig), 0);
    int status = 0;
    ASSERT_TRUE(wait_for(pid, status, 60s));
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.sig);
    termios after{};
    ASSERT_EQ(tcgetattr(slave, &after), 0);
    EXPECT_TRUE(same_settings(before, after));
    close(master);
    close(slave);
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
    Programs, KeyWait,
    ::testing::Values(KeyWaitCase{"sorvflip", "table.csv", kTable, SIGINT},
                      KeyWaitCase{"sorvflip", "table.csv", kTable, SIGTERM},
                      KeyWaitCase{"sorvsplit", "series.csv", kTemplate, SIGINT},
                      KeyWaitCase{"sorvsplit", "series.csv", kTemplate, SIGTERM}),
    [](const auto& info) {
        return std::string(info.param.program) + (info.param.sig == SIGINT ? "_Interrupt" : "_Terminate");
    });

}  // namespace
