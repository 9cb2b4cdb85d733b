// The list-directed reader on arbitrary file contents, held against the
// plain reader (read_list_plain.h: item by item through the character
// scanner, none of the short ways). The first two input bytes choose the
// read statements (their item kinds and widths, as the programs make them:
// counts, then rows of values); the rest is the file. The same statements
// run over the same file twice, once with each reader; each run's account
// (every item's bytes after each statement, then the message line of the
// fatal report that ended it, if one did) must be the same. A rejected input
// ends in the fatal report and abort(), which the linker's wrapper turns
// into a jump back here; the report goes to a memory file in place of
// standard error.
#include <sys/mman.h>
#include <unistd.h>

#include <csetjmp>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "read_list_plain.h"
#include "recio.h"
#include "scratch.h"

namespace {

sigjmp_buf* fatal_jump = nullptr;
constexpr int32_t kUnit = 11;

using Read = void (*)(int32_t, std::initializer_list<ReadItem>);

// The items of the statements, their old values set alike for both runs.
struct Items {
    std::vector<float> reals;
    std::vector<double> doubles;
    std::vector<int32_t> ints;
    std::vector<int16_t> shorts;
    int16_t h = 0;
    int32_t i = 0;
    float f = 0;
    double d = 0;

    explicit Items(std::size_t width)
        : reals(width, -1.0f), doubles(width, -1.0), ints(width, -1), shorts(width, -1) {}

    void append_to(std::string& account) const {
        auto put = [&](const void* p, std::size_t n) { account.append(static_cast<const char*>(p), n); };
        put(reals.data(), reals.size() * sizeof(float));
        put(doubles.data(), doubles.size() * sizeof(double));
        put(ints.data(), ints.size() * sizeof(int32_t));
        put(shorts.data(), shorts.size() * sizeof(int16_t));
        put(&h, sizeof h);
        put(&i, sizeof i);
        put(&f, sizeof f);
        put(&d, sizeof d);
    }
};

// Runs the statements with one reader; returns its account.
std::string run(Read read, const std::string& path, uint8_t first, uint8_t rows) {
    std::string account;
    Items items(static_cast<std::size_t>(first % 17));

    // Standard error into a memory file, for the fatal report's first line.
    const int report = memfd_create("report", MFD_CLOEXEC);
    const int saved_err = dup(2);
    if (report < 0 || saved_err < 0) std::abort();
    dup2(report, 2);
    // The fatal path puts the abort signal back to its default; the fuzzer's
    // own handler is restored after each jump.
    struct sigaction abort_action;
    sigaction(SIGABRT, nullptr, &abort_action);

    sigjmp_buf jump;
    if (sigsetjmp(jump, 0) == 0) {
        fatal_jump = &jump;
        close_unit(kUnit);
        open_unit(kUnit, path);
        switch (first / 17 % 4) {
            case 0: read(kUnit, {&items.i, &items.h, &items.f, &items.d}); break;
            case 1: read(kUnit, {&items.i, &items.i}); break;
            case 2: read(kUnit, {&items.i, &items.i, &items.i, &items.d, &items.d}); break;
            default: read(kUnit, {&items.i, &items.i, &items.f}); break;
        }
        items.append_to(account);
        for (int k = 0; k < 8; ++k) {
            switch ((rows >> k) & 3) {
                case 0: read(kUnit, {std::span<float>(items.reals)}); break;
                case 1: read(kUnit, {std::span<double>(items.doubles)}); break;
                case 2: read(kUnit, {std::span<int32_t>(items.ints), &items.f}); break;
                default: read(kUnit, {std::span<int16_t>(items.shorts), std::span<float>(items.reals), &items.d}); break;
            }
            items.append_to(account);
        }
        close_unit(kUnit);
    }
    fatal_jump = nullptr;
    sigaction(SIGABRT, &abort_action, nullptr);
    dup2(saved_err, 2);
    close(saved_err);

    // The report's message line (the lines after it may differ: only the
    // process's first report gives the statement's state).
    std::string text(256, '\0');
    const ssize_t n = pread(report, text.data(), text.size(), 0);
    close(report);
    text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    account += "|" + text.substr(0, text.find('\n'));
    return account;
}

}  // namespace

extern "C" void __real_abort();
extern "C" [[noreturn]] void __wrap_abort() {
    if (fatal_jump) siglongjmp(*fatal_jump, 1);
    __real_abort();
    __builtin_unreachable();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    static const std::string path = scratch_dir() + "/in.csv";
    put_file(path, std::string_view(reinterpret_cast<const char*>(data) + 2, size - 2));
    if (run(read_list, path, data[0], data[1]) != run(read_list_plain, path, data[0], data[1])) __builtin_trap();
    return 0;
}
