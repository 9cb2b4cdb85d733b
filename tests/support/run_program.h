// Runs a built program of the suite in a scratch directory, for end-to-end
// tests whose expected results are computed inside the test.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sorv_test {

// A fresh directory under the system's temporary directory, removed at the end.
struct Scratch {
    std::filesystem::path dir;
    Scratch();
    ~Scratch();
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    void write(const std::string& name, const std::string& bytes) const;
    std::string read(const std::string& name) const;  // throws if missing
    bool exists(const std::string& name) const;
};

struct RunResult {
    int status = -1;     // exit status when the process exited
    int signal = 0;      // the terminating signal, 0 when it exited
    std::string out;     // standard output
    std::string err;     // standard error
};

// Runs build/bin/<program> with the arguments in directory cwd. stdin_bytes
// is given on standard input; std::nullopt runs with standard input closed.
// A run longer than timeout_seconds is killed (signal SIGKILL).
RunResult run_program(const std::string& program, const std::vector<std::string>& args,
                      const std::filesystem::path& cwd,
                      const std::optional<std::string>& stdin_bytes = std::string(),
                      int timeout_seconds = 60);

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& bytes);

}  // namespace sorv_test
