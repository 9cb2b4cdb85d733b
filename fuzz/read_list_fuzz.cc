// The list-directed reader on arbitrary file contents. The first input byte
// chooses the shape of the read statements; the rest is the file. A rejected
// input ends in the fatal report and abort(), which the linker's wrapper turns
// into a jump back here (the report itself goes to standard error).
#include <csetjmp>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "recio.h"
#include "scratch.h"

namespace {

sigjmp_buf* fatal_jump = nullptr;
constexpr int32_t kUnit = 11;

}  // namespace

extern "C" void __real_abort();
extern "C" [[noreturn]] void __wrap_abort() {
    if (fatal_jump) siglongjmp(*fatal_jump, 1);
    __real_abort();
    __builtin_unreachable();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static const std::string path = scratch_dir() + "/in.csv";
    const uint8_t shape = data[0];
    put_file(path, std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));

    // The fatal path puts the abort signal back to its default; the fuzzer's
    // own handler is restored after each jump.
    struct sigaction abort_action;
    sigaction(SIGABRT, nullptr, &abort_action);

    const std::size_t width = static_cast<std::size_t>(shape % 17);
    std::vector<float> reals(width);
    std::vector<double> doubles(width);
    std::vector<int32_t> ints(width);
    int16_t h = 0;
    int32_t i = 0;
    float f = 0;
    double d = 0;

    sigjmp_buf jump;
    if (sigsetjmp(jump, 0) == 0) {
        fatal_jump = &jump;
        close_unit(kUnit);
        open_unit(kUnit, path);
        // Statements as the programs make them: counts, then rows of values.
        switch (shape / 17 % 4) {
            case 0: read_list(kUnit, {&i, &h, &f, &d}); break;
            case 1: read_list(kUnit, {&i, &i}); break;
            case 2: read_list(kUnit, {&i, &i, &i, &d, &d}); break;
            default: read_list(kUnit, {&i, &i, &f}); break;
        }
        for (int k = 0; k < 6; ++k) {
            switch ((shape >> k) & 3) {
                case 0: read_list(kUnit, {std::span<float>(reals)}); break;
                case 1: read_list(kUnit, {std::span<double>(doubles)}); break;
                case 2: read_list(kUnit, {std::span<int32_t>(ints), &f}); break;
                default: read_list(kUnit, {&h, std::span<float>(reals), &d}); break;
            }
        }
        close_unit(kUnit);
    }
    fatal_jump = nullptr;
    sigaction(SIGABRT, &abort_action, nullptr);
    return 0;
}
