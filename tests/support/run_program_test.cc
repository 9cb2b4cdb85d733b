// The program runner, tried on the system's shell: each option shows in
// what the started process sees or in how it ends.
#include "run_program.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using sorv_test::Input;
using sorv_test::Output;
using sorv_test::RunOptions;
using sorv_test::RunResult;
using sorv_test::Scratch;

RunResult shell(const std::string& script, RunOptions options) {
    options.args = {"-c", script};
    return sorv_test::run_program("/bin/sh", options);
}

TEST(RunProgram, StandardStreams) {
    struct Case {
        const char* what;
        const char* script;
        Input input;
        Output out, err;
        std::string want_out, want_err;
        int status, signal;
    };
    const Case cases[] = {
        {"bytes in, both captured", "cat; echo e >&2", Input::bytes("a\r\nb"), Output::kCaptured,
         Output::kCaptured, "a\r\nb", "e\n", 0, 0},
        {"input from a file", "cat", Input::file("/dev/null"), Output::kCaptured, Output::kCaptured, "", "", 0, 0},
        {"input closed", "if [ -e /proc/$$/fd/0 ]; then echo open; else echo closed; fi", Input::closed(),
         Output::kCaptured, Output::kCaptured, "closed\n", "", 0, 0},
        {"output thrown away", "echo x; echo y >&2", Input{}, Output::kNull, Output::kCaptured, "", "y\n", 0, 0},
        {"output to a pipe without reader", "echo x", Input{}, Output::kGone, Output::kCaptured, "", "", -1,
         SIGPIPE},
        {"error to a pipe without reader", "echo x; echo y >&2", Input{}, Output::kCaptured, Output::kGone, "x\n",
         "", -1, SIGPIPE},
    };
    // Ignored here, the broken pipe still ends the shell: it starts with the default action.
    const sighandler_t old = signal(SIGPIPE, SIG_IGN);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunOptions options;
        options.input = c.input;
        options.out = c.out;
        options.err = c.err;
        const RunResult r = shell(c.script, options);
        EXPECT_EQ(r.out, c.want_out);
        EXPECT_EQ(r.err, c.want_err);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.signal, c.signal);
    }
    signal(SIGPIPE, old);
}

TEST(RunProgram, EnvironmentDirectoryAndIgnoredSignals) {
    Scratch dir;
    dir.write("here", "");
    RunOptions options;
    options.cwd = dir.dir;
    options.environment = {{"SORV_RUN_TEST", "set"}, {"HOME", "/elsewhere"}};
    RunResult r = shell("echo $SORV_RUN_TEST $HOME; ls", options);
    EXPECT_EQ(r.out, "set /elsewhere\nhere\n");

    // An interrupt ignored here has its default action in the program,
    // unless the run asks for it to be ignored.
    const sighandler_t old = signal(SIGINT, SIG_IGN);
    r = shell("kill -INT $$; echo alive", {});
    EXPECT_EQ(r.signal, SIGINT);
    EXPECT_EQ(r.out, "");
    options = {};
    options.ignored_signals = {SIGINT};
    r = shell("kill -INT $$; echo alive", options);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "alive\n");
    signal(SIGINT, old);
}

TEST(RunProgram, SignalsAfterStart) {
    struct Case {
        const char* what;
        const char* script;
        std::vector<int> numbers;
        bool ignore_interrupt;
        const char* file;  // once written
        const char* fifo;  // once read
        std::chrono::milliseconds pause;
        int signal, status, sent;
        double at_least;  // seconds the run lasts
    };
    const Case cases[] = {
        {"once a file is written", "sleep 0.3; echo x > begun; exec sleep 30", {SIGTERM}, false, "begun", "", 0ms,
         SIGTERM, -1, 1, 0.3},
        {"after a pause", "echo x > begun; exec sleep 30", {SIGTERM}, false, "begun", "", 300ms, SIGTERM, -1, 1,
         0.3},
        {"one after another", "echo x > begun; while :; do sleep 0.01; done", {SIGINT, SIGTERM}, true, "begun", "",
         100ms, SIGTERM, -1, 2, 0.2},
        // The writer is held open: the read waits, with no end of input.
        {"once a FIFO is read", "read line < fifo; echo got $line", {SIGTERM}, false, "", "fifo", 100ms, SIGTERM,
         -1, 1, 0.1},
        {"not after the end", "exit 3", {SIGTERM}, false, "never", "", 0ms, 0, 3, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scratch dir;
        ASSERT_EQ(mkfifo((dir.dir / "fifo").c_str(), 0644), 0);
        RunOptions options;
        options.cwd = dir.dir;
        if (c.ignore_interrupt) options.ignored_signals = {SIGINT};
        options.signals.numbers = c.numbers;
        options.signals.once_file_written = c.file;
        options.signals.once_fifo_read = c.fifo;
        options.signals.pause = c.pause;
        options.timeout = 20s;
        const RunResult r = shell(c.script, options);
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.signal, c.signal);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.signals_sent, c.sent);
        EXPECT_EQ(r.out, "");
        EXPECT_GE(r.wall_seconds, c.at_least);
    }
}

// Signalled once a file whose name begins with the given text holds a byte:
// an empty one of that beginning, or a full one of another, does not count.
TEST(RunProgram, SignalOnceAFileOfAGivenBeginningIsWritten) {
    Scratch dir;
    std::filesystem::create_directory(dir.dir / "sub");
    RunOptions options;
    options.cwd = dir.dir;
    options.signals.numbers = {SIGTERM};
    options.signals.once_file_begun = "sub/.part.";
    options.timeout = 20s;
    const RunResult r = shell(
        "touch sub/.part.empty; echo x > sub/other; echo x > .part.up; sleep 0.3; echo x > sub/.part.Ab12; "
        "exec sleep 30",
        options);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.signal, SIGTERM);
    EXPECT_EQ(r.signals_sent, 1);
    EXPECT_GE(r.wall_seconds, 0.3);
}

TEST(RunProgram, TimeoutKills) {
    RunOptions options;
    options.timeout = 1s;
    const RunResult r = shell("exec sleep 30", options);
    EXPECT_TRUE(r.timed_out);
    EXPECT_EQ(r.signal, SIGKILL);
    EXPECT_GE(r.wall_seconds, 1.0);
    EXPECT_LT(r.wall_seconds, 20.0);
}

TEST(RunProgram, Terminal) {
    RunOptions options;
    options.terminal = true;
    RunResult r = shell("[ -t 0 ] && [ -t 1 ] && [ -t 2 ] && echo terminal", options);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "terminal\r\n");  // the terminal's line end

    // Signalled once it reads key by key; the settings it left show.
    options.signals.numbers = {SIGTERM};
    options.signals.once_shown = "ready";
    options.signals.once_key_by_key = true;
    options.timeout = 20s;
    r = shell("echo ready; sleep 0.3; stty -icanon; exec sleep 30", options);
    EXPECT_EQ(r.signal, SIGTERM);
    EXPECT_EQ(r.signals_sent, 1);
    EXPECT_GE(r.wall_seconds, 0.3);
    EXPECT_NE(r.terminal_before.c_lflag & ICANON, 0u);
    EXPECT_EQ(r.terminal_after.c_lflag & ICANON, 0u);
}

TEST(RunProgram, MeasuredFigures) {
    RunOptions options;
    options.timeout = 0s;
    const RunResult r = shell("i=0; while [ $i -lt 200000 ]; do i=$((i+1)); done", options);
    EXPECT_EQ(r.status, 0);
    EXPECT_GT(r.user_seconds, 0.0);
    EXPECT_GE(r.system_seconds, 0.0);
    EXPECT_GE(r.wall_seconds + 0.01, r.cpu_seconds());  // one thread
    EXPECT_GT(r.peak_kb, 0);
}

// The runner's own descriptors then take the standard numbers; the program
// still gets its streams, and a failed start is still told apart.
TEST(RunProgram, StandardStreamsOfThisProcessClosed) {
    int saved[3];
    for (int fd = 0; fd < 3; ++fd) saved[fd] = fcntl(fd, F_DUPFD_CLOEXEC, 10);
    for (int fd = 0; fd < 3; ++fd) close(fd);
    RunOptions options;
    options.input = Input::bytes("in");
    const RunResult r = shell("cat; echo err >&2", options);
    bool thrown = false;
    try {
        sorv_test::run_program("/nonexistent/program", options);
    } catch (const std::runtime_error&) {
        thrown = true;
    }
    for (int fd = 0; fd < 3; ++fd) {
        dup2(saved[fd], fd);
        close(saved[fd]);
    }
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "in");
    EXPECT_EQ(r.err, "err\n");
    EXPECT_TRUE(thrown);
}

TEST(RunProgram, CannotStart) {
    EXPECT_THROW(sorv_test::run_program("/nonexistent/program", RunOptions{}), std::runtime_error);
    RunOptions options;
    options.cwd = "/nonexistent/directory";
    EXPECT_THROW(shell("true", options), std::runtime_error);
}

}  // namespace
