// A whole program run on an arbitrary input file. The input is written under
// the program's fixed input name in a fresh directory, the sanitizer-built
// program is run there (its console input closed) and its end is judged:
//   - an analysis program ends with status 0, or by the abort signal after the
//     fatal I/O report as the last lines of standard error;
//   - sorvsplit ends with 0, 1 or -1, sorvflip with 0 or 1;
//   - nothing else: no other signal or status, no sanitizer report, no run
//     beyond the time limit; after a normal end every output is whole CR LF lines.
// A fault aborts this process, so the fuzzer keeps the input.
//
// Inputs whose header asks for sizes whose work grows faster than the file
// (a matrix order, a scan length, a repeat count) beyond the caps below are
// not run: the program would legitimately compute for a long time.
#include <signal.h>

#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "run_program.h"
#include "scratch.h"

namespace {

struct Program {
    const char* name;
    const char* input;                 // the fixed input name, or the argument
    bool input_as_argument;            // sorvsplit, sorvflip
    std::vector<const char*> outputs;  // analysis outputs checked for whole lines
    int header_items;                  // leading values that hold counts
    double count_cap;                  // largest magnitude of those values run
    std::vector<int> statuses;         // exit statuses of a normal end
};

const Program& program() {
    static const std::vector<Program> programs = {
        {"sorvhpfilt", "sorvextin.csv", false, {"sorvextout.csv"}, 3, 100000, {0}},
        {"sorvreg", "regin.csv", false, {"reglog.csv", "regout.csv"}, 2, 200, {0}},
        {"sorvfactor", "factorin.csv", false, {"factorlog.csv", "factorout.csv"}, 2, 120, {0}},
        {"sorvspec", "specin.csv", false, {"specout.csv", "speclog.csv"}, 6, 300, {0}},
        {"sorvcanon", "canonin.csv", false, {"canonlog.txt", "canonout.csv"}, 3, 120, {0}},
        {"sorvsplit", "in.csv", true, {}, 0, 0, {0, 1, 255}},
        {"sorvflip", "in.csv", true, {}, 0, 0, {0, 1}},
    };
    for (const Program& p : programs) {
        if (std::strcmp(p.name, SORV_FUZZ_PROGRAM) == 0) return p;
    }
    std::abort();
}

constexpr double kRepeatCap = 100000;  // values one repeat count may stand for
constexpr int kTimeLimitSeconds = 20;

bool is_separator(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ',' || c == '/'; }

// A number of the text as far as strtod reads it whole; NaN when it is not one.
double number(const std::string& token) {
    if (token.empty()) return NAN;
    char* end = nullptr;
    const double v = std::strtod(token.c_str(), &end);
    return end == token.c_str() + token.size() ? v : NAN;
}

// Too much work asked for: a repeat count beyond kRepeatCap anywhere, or one
// of the first header_items + 2 values (repeats expanded) beyond the cap. The
// scan is deliberately coarse (it errs towards not running an input).
bool asks_too_much(std::string_view text, const Program& p) {
    if (p.header_items == 0) return false;
    int seen = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        if (is_separator(text[i])) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < text.size() && !is_separator(text[j])) ++j;
        const std::string token(text.substr(i, j - i));
        i = j;
        std::string value = token;
        double repeat = 1;
        if (const std::size_t star = token.find('*'); star != std::string::npos) {
            repeat = number(token.substr(0, star));
            if (!(std::fabs(repeat) <= kRepeatCap)) {
                if (!std::isnan(repeat)) return true;
                repeat = 1;
            }
            value = token.substr(star + 1);
        }
        const double v = number(value);
        for (double r = 0; r < repeat && seen < p.header_items + 2; ++r, ++seen) {
            if (!std::isnan(v) && !(std::fabs(v) <= p.count_cap)) return true;
        }
    }
    return false;
}

[[noreturn]] void fault(const std::string& what, const std::string& err) {
    std::fprintf(stderr, "\n*** %s fault: %s\n--- its standard error:\n%s\n", SORV_FUZZ_PROGRAM, what.c_str(),
                 err.c_str());
    std::fflush(stderr);
    std::abort();
}

// The fatal I/O report closing standard error.
bool ends_with_fatal_report(const std::string& err) {
    static const std::regex report(
        "(^|\n)[^\n]*: [^\n]+\n"
        "apparent state: (unit [0-9]+ (named [^\n]*|\\(unnamed\\))|internal I/O)\n"
        "(last format: [^\n]*\n)?"
        "lately (reading|writing) (sequential|direct) (formatted|unformatted) (external|internal) IO\n$");
    return std::regex_search(err, report);
}

bool whole_lines(const std::string& text) { return text.empty() || text.ends_with("\r\n"); }

std::string program_path(const Program& p) {
    const char* dir = std::getenv("SORV_PROGRAM_DIR");
    std::string base = dir && *dir ? dir : SORV_PROGRAM_DIR;
    return base + "/" + p.name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Program& p = program();
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (asks_too_much(input, p)) return -1;

    static const std::string exe = program_path(p);
    static int run_number = 0;
    const std::string dir = scratch_dir() + "/run" + std::to_string(run_number++);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directory(dir);
    put_file(dir + "/" + p.input, input);

    // The program starts with default signal actions whatever the fuzzer's
    // own settings.
    sorv_test::RunOptions options;
    if (p.input_as_argument) options.args = {p.input};
    options.cwd = dir;
    options.input = sorv_test::Input::file("/dev/null");
    options.out = sorv_test::Output::kNull;
    // Exhausted memory behaves as on a real system (a failed allocation),
    // and a runaway resident size is a fault.
    options.environment = {
        {"ASAN_OPTIONS", "allocator_may_return_null=1:malloc_limit_mb=2048:hard_rss_limit_mb=2048:detect_leaks=0"},
        {"UBSAN_OPTIONS", "print_stacktrace=1"}};
    options.timeout = std::chrono::seconds(kTimeLimitSeconds);
    sorv_test::RunResult run;
    try {
        run = sorv_test::run_program(exe, options);
    } catch (const std::exception& e) {
        fault(std::string("the program could not be started: ") + e.what(), "");
    }
    const std::string& err = run.err;
    if (run.timed_out) fault("no end within " + std::to_string(kTimeLimitSeconds) + " s", err);

    if (err.find("Sanitizer") != std::string::npos || err.find("runtime error:") != std::string::npos) {
        fault("sanitizer report", err);
    }
    if (run.signal != 0) {
        const int sig = run.signal;
        if (p.outputs.empty() || sig != SIGABRT) fault("killed by signal " + std::to_string(sig), err);
        if (!ends_with_fatal_report(err)) fault("abort without the fatal report", err);
    } else {
        const int code = run.status;
        bool allowed = false;
        for (int s : p.statuses) allowed = allowed || s == code;
        if (!allowed) fault("exit status " + std::to_string(code), err);
        if (code == 0) {
            for (const char* name : p.outputs) {
                if (!whole_lines(get_file(dir + "/" + name))) fault(std::string(name) + " not whole lines", err);
            }
        }
    }
    std::filesystem::remove_all(dir);
    return 0;
}
