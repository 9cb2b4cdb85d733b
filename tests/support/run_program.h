// Runs a built program of the suite as a separate process: for end-to-end
// tests whose expected results are computed inside the test, for the
// benchmarks that time whole programs and for the fuzz targets that run them.
#pragma once

#include <termios.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "temp_files.h"

namespace sorv_test {

// Standard input of a run: the given bytes, a file, or no descriptor at all.
struct Input {
    enum Kind { kBytes, kFile, kClosed };
    Kind kind = kBytes;
    std::string text;  // the bytes, or the path of the file

    static Input bytes(std::string b) { return {kBytes, std::move(b)}; }
    static Input file(std::string path) { return {kFile, std::move(path)}; }
    static Input closed() { return {kClosed, {}}; }
};

// Where standard output or standard error goes.
enum class Output {
    kCaptured,  // kept, and returned in RunResult::out / err
    kNull,      // /dev/null
    kGone,      // a pipe whose reader has gone: every write meets a closed pipe
};

// Signals sent to the running program. Once every condition given holds,
// the signals are sent in order, each `pause` after the one before (the
// first `pause` after the conditions held); none is sent once the program
// has ended.
struct Signals {
    std::vector<int> numbers;       // none: the program runs to its end
    std::string once_file_written;  // a file of the working directory holds at least one byte
    // A file whose name begins with this holds at least one byte: the text
    // is a path in the working directory whose last part is the beginning of
    // a name (for files of unforeseeable names, such as temporary ones).
    std::string once_file_begun;
    // A FIFO of the working directory has been opened for reading. The
    // runner then holds it open for writing until the program ends, so that
    // the reader waits for input and never sees its end.
    std::string once_fifo_read;
    std::string once_shown;         // the terminal (or the captured standard output) shows this text
    bool once_key_by_key = false;   // the terminal has left line mode: keys are read one by one
    std::chrono::milliseconds pause{0};
};

struct RunOptions {
    std::vector<std::string> args;
    std::filesystem::path cwd;  // the working directory; the current one when empty
    Input input;                // no bytes by default
    Output out = Output::kCaptured;
    Output err = Output::kCaptured;
    // All three standard streams on a new pseudo-terminal, the program's
    // controlling terminal; what it shows is returned in RunResult::out
    // (with the terminal's line ends). `input`, `out` and `err` are unused.
    bool terminal = false;
    // Variables set in the program's environment (over the inherited ones).
    std::vector<std::pair<std::string, std::string>> environment;
    // Signals ignored when the program starts; every other signal has its
    // default action and none is blocked, whatever this process does.
    std::vector<int> ignored_signals;
    std::size_t address_space = 0;  // a limit on the program's address space in bytes; 0: none
    std::size_t file_size = 0;      // a limit on the size of any file the program writes, in bytes; 0: none
    Signals signals;
    // A longer run is killed (SIGKILL). 0: no limit; when there is also
    // nothing to watch (no signals, no terminal) the runner simply waits,
    // so that the wall time is exact.
    std::chrono::seconds timeout{60};
};

struct RunResult {
    int status = -1;  // exit status when the process exited
    int signal = 0;   // the terminating signal, 0 when it exited
    std::string out;  // standard output (or what the terminal showed), when captured
    std::string err;  // standard error, when captured
    bool timed_out = false;
    int signals_sent = 0;  // of RunOptions::signals, sent while the program ran
    termios terminal_before{}, terminal_after{};  // the terminal's settings at the start and at the end
    // Measured figures: wall time from start to end (within the polling
    // step when something is watched), the processor time of the program,
    // and its peak resident size as the system counts it. A process starts
    // as a copy of this one, so the peak is never below this process's own
    // resident size at the start: it shows the program's peak only above that.
    double wall_seconds = 0;
    double user_seconds = 0;
    double system_seconds = 0;
    long peak_kb = 0;

    double cpu_seconds() const { return user_seconds + system_seconds; }
};

// Runs build/bin/<program> (or the program at a path, when `program` holds a
// '/'). Throws std::runtime_error when it cannot be started.
RunResult run_program(const std::string& program, const RunOptions& options);

// The common case: arguments, working directory, standard input given as
// bytes (std::nullopt: closed), output and error captured.
RunResult run_program(const std::string& program, const std::vector<std::string>& args,
                      const std::filesystem::path& cwd,
                      const std::optional<std::string>& stdin_bytes = std::string(),
                      int timeout_seconds = 60);

// A run as the benchmarks time it: in directory cwd with the arguments, all
// three standard streams on /dev/null, and no time limit (an exact wall time).
RunOptions timed_run(const std::filesystem::path& cwd, std::vector<std::string> args = {});


}  // namespace sorv_test
