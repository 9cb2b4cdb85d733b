/*
 * Starts a program as a child with fork and execve, then returns its exit status or signal, its
 * times, its peak memory and any captured output. The parent first sets up the three standard
 * streams from the options: a pseudo-terminal, files for given bytes and captured output,
 * /dev/null, or a pipe that nobody reads. It keeps every descriptor above 0–2 in a Descriptors. A
 * close-on-exec pipe carries a start failure back as a stage and an errno. After the exec the
 * parent either blocks in wait4 or polls, enforcing the timeout, draining the terminal and sending
 * planned signals once their conditions hold.
 */
#include "run_program.h"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace sorv_test {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// fd made close-on-exec and moved above the standard three: put in place of
// one standard stream in the child, it can never be one still needed there.
int above_standard(int fd) {
    // A failed open's -1 passes through untouched, so keep() can report its errno.
    if (fd < 0 || fd > 2) {
        if (fd >= 0) fcntl(fd, F_SETFD, FD_CLOEXEC);
        return fd;
    }
    // Takes the lowest free descriptor from 3 up. errno is saved across the close, so a failed dup
    // is the error that gets reported.
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    const int error = errno;
    close(fd);
    errno = error;
    return moved;
}

// The runner's descriptors, closed when the run is over.
struct Descriptors {
    std::vector<int> fds;
    Descriptors() = default;
    Descriptors(const Descriptors&) = delete;
    Descriptors& operator=(const Descriptors&) = delete;
    // Runs on every path out of run_program, including the throws during setup.
    ~Descriptors() {
        for (int fd : fds) close(fd);
    }

    // Keeps fd (just opened), above the standard three.
    int keep(int fd, const std::string& what) {
        fd = above_standard(fd);
        if (fd < 0) throw std::runtime_error("cannot open " + what + ": " + std::strerror(errno));
        fds.push_back(fd);
        return fd;
    }
};

// What the child reports through the close-on-exec pipe when it cannot start.
enum Stage : int { kTerminalStage = 1, kStreamsStage, kDirectoryStage, kLimitStage, kExecStage };

const char* stage_name(int stage) {
    switch (stage) {
        case kTerminalStage: return "cannot take the terminal";
        case kStreamsStage: return "cannot set the standard streams";
        case kDirectoryStage: return "cannot enter the working directory";
        case kLimitStage: return "cannot limit the address space";
        default: return "cannot execute";
    }
}

std::string executable(const std::string& program) {
    // A bare name is looked up in SORV_BIN_DIR, never on PATH. A name with a slash is used as
    // given, and because the child changes directory before execve, a relative one is found from
    // options.cwd.
    return program.find('/') != std::string::npos ? program : std::string(SORV_BIN_DIR) + "/" + program;
}

// The inherited environment with the given variables set.
std::vector<std::string> environment_with(const std::vector<std::pair<std::string, std::string>>& set) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        // An entry without '=' is taken whole as its name.
        const std::string name = entry.substr(0, entry.find('='));
        const bool replaced =
            std::any_of(set.begin(), set.end(), [&](const auto& variable) { return variable.first == name; });
        // Inherited copies of the names being set are dropped, so each of those appears once, with
        // its given value, after the rest.
        if (!replaced) env.push_back(entry);
    }
    for (const auto& [name, value] : set) env.push_back(name + "=" + value);
    return env;
}

// The pointers point into strings, which must stay alive and unresized until execve. The trailing
// nullptr ends the array.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> p;
    for (std::string& s : strings) p.push_back(s.data());
    p.push_back(nullptr);
    return p;
}

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

}  // namespace

RunResult run_program(const std::string& program, const RunOptions& options) {
    const std::string exe = executable(program);
    std::vector<std::string> argv_store{exe};
    argv_store.insert(argv_store.end(), options.args.begin(), options.args.end());
    std::vector<char*> argv = pointers(argv_store);
    std::vector<std::string> env_store = environment_with(options.environment);
    std::vector<char*> envp = pointers(env_store);
    const fs::path dir = options.cwd.empty() ? fs::path(".") : options.cwd;

    // Given and captured streams go through files (no pipe can block), in a
    // directory made only when one is needed: a timed run makes none.
    const bool files = !options.terminal && (options.input.kind == Input::kBytes || options.out == Output::kCaptured ||
                                             options.err == Output::kCaptured);
    std::optional<Scratch> streams;
    if (files) streams.emplace();
    const fs::path streams_dir = files ? streams->dir : fs::path();
    const fs::path in_path = streams_dir / "stdin", out_path = streams_dir / "stdout", err_path = streams_dir / "stderr";
    Descriptors own;
    int std_fd[3] = {-1, -1, -1};  // -1: closed in the child
    int master = -1, slave = -1;
    RunResult result;

    if (options.terminal) {
        if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
            throw std::runtime_error(std::string("openpty: ") + std::strerror(errno));
        master = own.keep(master, "the terminal");
        slave = own.keep(slave, "the terminal");
        // Non-blocking, so a drain stops as soon as no output waits instead of stalling the watch
        // loop.
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
        tcgetattr(slave, &result.terminal_before);
        // All three streams use the slave, which setsid and TIOCSCTTY in the child make its
        // controlling terminal.
        std_fd[0] = std_fd[1] = std_fd[2] = slave;
    } else {
        if (options.input.kind == Input::kBytes) {
            // The whole input is on disk before the child starts, so no writer has to keep pace
            // with it.
            write_file(in_path, options.input.text);
            std_fd[0] = own.keep(open(in_path.c_str(), O_RDONLY), "standard input");
        } else if (options.input.kind == Input::kFile) {
            std_fd[0] = own.keep(open(options.input.text.c_str(), O_RDONLY), options.input.text);
        }
        const Output outputs[2] = {options.out, options.err};
        const fs::path paths[2] = {out_path, err_path};
        for (int k = 0; k < 2; ++k) {
            if (outputs[k] == Output::kCaptured) {
                std_fd[k + 1] = own.keep(open(paths[k].c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), paths[k]);
            } else if (outputs[k] == Output::kNull) {
                std_fd[k + 1] = own.keep(open("/dev/null", O_WRONLY), "/dev/null");
            } else {
                int ends[2];
                if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
                // Any write the child makes here meets a pipe with no reader: SIGPIPE, or EPIPE if
                // the child ignores that signal.
                close(ends[0]);  // no reader from the start
                std_fd[k + 1] = own.keep(ends[1], "a pipe");
            }
        }
    }

    int report[2];  // the child's word when it cannot start; closed by a successful exec
    if (pipe2(report, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    // These are kept off 0–2 as well, so the child's dup2 onto the standard streams cannot replace
    // its report end.
    report[0] = above_standard(report[0]);
    report[1] = above_standard(report[1]);
    if (report[0] < 0 || report[1] < 0) throw std::runtime_error("pipe failed");

    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid < 0) {
        close(report[0]);
        close(report[1]);
        throw std::runtime_error("fork failed");
    }
    if (pid == 0) {
        // Only async-signal-safe calls from here to the exec.
        close(report[0]);
        // errno is read when fail is called, so it is the failing step's. _exit keeps the child
        // from running the parent's exit handlers. A child whose report cannot be written still
        // exits 127.
        auto fail = [&](int stage) {
            const int word[2] = {stage, errno};
            if (write(report[1], word, sizeof word) < 0) _exit(127);
            _exit(127);
        };
        if (options.terminal && (setsid() < 0 || ioctl(slave, TIOCSCTTY, 0) != 0)) fail(kTerminalStage);
        // Every std_fd is 3 or above, so no dup2 here overwrites a descriptor that a later one
        // still needs. A -1 leaves that stream closed.
        for (int s = 0; s < 3; ++s) {
            if (std_fd[s] < 0) close(s);
            else if (dup2(std_fd[s], s) < 0) fail(kStreamsStage);
        }
        if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) fail(kDirectoryStage);
        struct sigaction action {};
        sigemptyset(&action.sa_mask);
        action.sa_handler = SIG_DFL;
        // exec keeps ignored dispositions, so this loop undoes any the test process had before
        // options.ignored_signals are applied.
        for (int sig = 1; sig < NSIG; ++sig) sigaction(sig, &action, nullptr);  // refused for some: no matter
        action.sa_handler = SIG_IGN;
        for (int sig : options.ignored_signals) sigaction(sig, &action, nullptr);
        sigset_t none;
        sigemptyset(&none);
        // The signal mask also survives exec, so the child is started with no signal blocked.
        sigprocmask(SIG_SETMASK, &none, nullptr);
        // 0 means no limit. A write past the file-size limit raises SIGXFSZ, which ends the child
        // unless that signal is ignored, in which case the write fails with EFBIG.
        if (options.file_size != 0) {
            const rlimit limit{options.file_size, options.file_size};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) fail(kLimitStage);
        }
        if (options.address_space != 0) {
            const rlimit limit{options.address_space, options.address_space};
            if (setrlimit(RLIMIT_AS, &limit) != 0) fail(kLimitStage);
        }
        // On success the report's write end closes with the exec, and the parent reads end of
        // file.
        execve(exe.c_str(), argv.data(), envp.data());
        fail(kExecStage);
    }

    // Without this close the parent would hold a writer itself, and its read would never end.
    close(report[1]);
    int word[2] = {0, 0};
    ssize_t got;
    do {
        got = read(report[0], word, sizeof word);
    } while (got < 0 && errno == EINTR);
    close(report[0]);
    // Any bytes are the child's report: the parent reaps the child first, then throws with the
    // stage and its errno.
    if (got > 0) {
        waitpid(pid, nullptr, 0);
        throw std::runtime_error(std::string(stage_name(word[0])) + " " + exe + ": " + std::strerror(word[1]));
    }
    // The child holds its own copies now; the terminal stays open here to
    // show its output and its settings.
    for (int& fd : own.fds) {
        if (fd != master && fd != slave) {
            close(fd);
            fd = -1;
        }
    }
    // Leaves only the terminal ends for the destructor. A FIFO writer may still be added later.
    std::erase(own.fds, -1);

    const Signals& plan = options.signals;
    int fifo_writer = -1;
    auto drain_terminal = [&] {
        char buf[4096];
        for (ssize_t k; (k = read(master, buf, sizeof buf)) > 0;) result.out.append(buf, static_cast<std::size_t>(k));
    };
    // Every condition that is set must hold in the same check, and unset ones are skipped. The
    // loop checks them only until the first time they all hold.
    auto conditions_hold = [&] {
        if (!plan.once_file_written.empty()) {
            struct stat st {};
            if (stat((dir / plan.once_file_written).c_str(), &st) != 0 || st.st_size == 0) return false;
        }
        if (!plan.once_file_begun.empty()) {
            // Matches any non-empty file in the named file's directory whose name begins with that
            // file's last part: data/out matches data/out.csv.
            const fs::path begun = dir / plan.once_file_begun;
            const std::string prefix = begun.filename().string();
            bool found = false;
            std::error_code ec;
            for (fs::directory_iterator it(begun.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
                struct stat st {};
                if (it->path().filename().string().starts_with(prefix) && stat(it->path().c_str(), &st) == 0 &&
                    st.st_size > 0)
                    found = true;
            }
            if (!found) return false;
        }
        if (!plan.once_fifo_read.empty() && fifo_writer < 0) {
            // Opening a FIFO for writing without waiting succeeds only once it has a reader.
            const int fd = open((dir / plan.once_fifo_read).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) return false;
            // Kept open until the run ends and never reopened, so the reader does not see end of
            // file while the program runs.
            fifo_writer = own.keep(fd, plan.once_fifo_read);
        }
        if (!plan.once_shown.empty()) {
            std::error_code ec;
            // Uses the terminal output drained so far, or reads the captured standard output anew
            // from its file.
            const std::string shown = options.terminal                       ? result.out
                                      : options.out == Output::kCaptured && fs::exists(out_path, ec) ? read_file(out_path)
                                                                                                     : std::string();
            if (shown.find(plan.once_shown) == std::string::npos) return false;
        }
        if (plan.once_key_by_key) {
            termios now{};
            // Holds once the program has turned off canonical input on the terminal.
            if (!options.terminal || tcgetattr(slave, &now) != 0 || (now.c_lflag & ICANON) != 0) return false;
        }
        return true;
    };

    int wstatus = 0;
    rusage usage{};
    // Polling is needed to send signals, to drain the terminal (a full one would stall the
    // program) and to enforce the timeout. Otherwise the parent makes one blocking wait.
    const bool watch = !plan.numbers.empty() || options.terminal || options.timeout.count() > 0;
    if (!watch) {
        while (wait4(pid, &wstatus, 0, &usage) < 0) {
            if (errno != EINTR) throw std::runtime_error("wait4 failed");
        }
    } else {
        const auto deadline = start + options.timeout;
        bool conditions_met = false;
        // max means no signal is scheduled until the conditions hold.
        auto next_signal_at = Clock::time_point::max();
        std::size_t next = 0;
        // The step doubles each round: 50, 100, 200 and 400 µs, then 500 µs while signals remain,
        // rising to 5000 µs after the last one.
        auto step = std::chrono::microseconds(50);
        for (;;) {
            const pid_t r = wait4(pid, &wstatus, WNOHANG, &usage);
            if (r == pid) break;
            if (r < 0 && errno != EINTR) throw std::runtime_error("wait4 failed");
            if (options.terminal) drain_terminal();
            const auto now = Clock::now();
            // A zero timeout has no deadline.
            if (options.timeout.count() > 0 && now > deadline) {
                kill(pid, SIGKILL);
                while (wait4(pid, &wstatus, 0, &usage) < 0 && errno == EINTR) {
                }
                result.timed_out = true;
                break;
            }
            // The first signal goes out pause after the conditions are first seen to hold, and
            // each next one pause after the one before. next advances even when kill fails.
            if (next < plan.numbers.size()) {
                if (!conditions_met && conditions_hold()) {
                    conditions_met = true;
                    next_signal_at = now + plan.pause;
                } else if (conditions_met && now >= next_signal_at) {
                    // The wait above found it running: the signal meets the program.
                    if (kill(pid, plan.numbers[next]) == 0) ++result.signals_sent;
                    ++next;
                    next_signal_at = now + plan.pause;
                    // Skips the sleep so the next check follows at once.
                    continue;
                }
            }
            std::this_thread::sleep_for(step);
            // While a signal waits for its moment the watch stays close, so
            // that a short stage of the program is not missed.
            const auto longest = next < plan.numbers.size() ? std::chrono::microseconds(500)
                                                            : std::chrono::microseconds(5000);
            step = std::min(step * 2, longest);
        }
    }
    // Measured from just before fork to after the reaping.
    result.wall_seconds = std::chrono::duration<double>(Clock::now() - start).count();
    result.user_seconds = seconds(usage.ru_utime);
    result.system_seconds = seconds(usage.ru_stime);
    result.peak_kb = usage.ru_maxrss;
    // Only one of the two is set, and the other keeps its RunResult value. A timed-out run shows
    // SIGKILL here.
    if (WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);
    if (WIFSIGNALED(wstatus)) result.signal = WTERMSIG(wstatus);

    if (options.terminal) {
        // Picks up output written after the last poll. Comparing terminal_after with
        // terminal_before shows whether the program restored the settings.
        drain_terminal();
        tcgetattr(slave, &result.terminal_after);
    } else {
        std::error_code ec;
        // The error_code form keeps a missing file from throwing, and that output stays empty.
        if (options.out == Output::kCaptured && fs::exists(out_path, ec)) result.out = read_file(out_path);
        if (options.err == Output::kCaptured && fs::exists(err_path, ec)) result.err = read_file(err_path);
    }
    return result;
}

RunResult run_program(const std::string& program, const std::vector<std::string>& args, const fs::path& cwd,
                      const std::optional<std::string>& stdin_bytes, int timeout_seconds) {
    // Without bytes, standard input is Input::closed(). The outputs keep the RunOptions defaults.
    RunOptions options;
    options.args = args;
    options.cwd = cwd;
    options.input = stdin_bytes ? Input::bytes(*stdin_bytes) : Input::closed();
    options.timeout = std::chrono::seconds(timeout_seconds);
    return run_program(program, options);
}

RunOptions timed_run(const fs::path& cwd, std::vector<std::string> args) {
    // With a zero timeout and no signals or terminal, the run is reaped by one blocking wait4, so
    // no polling step is added to its wall time.
    RunOptions options;
    options.args = std::move(args);
    options.cwd = cwd;
    options.input = Input::file("/dev/null");
    options.out = options.err = Output::kNull;
    options.timeout = std::chrono::seconds(0);
    return options;
}

}  // namespace sorv_test
