// The record writer on arbitrary values: the programs' own format texts and
// the list form, with every bit pattern of single and double precision
// (infinities, not-a-numbers, subnormals) and of 32-bit integers. Writing
// never fails here, so any fatal report is a fault; the file written is made
// of whole CR LF records.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "recio.h"
#include "scratch.h"

namespace {

constexpr int32_t kUnit = 12;

struct Bytes {
    const uint8_t* p;
    std::size_t n;
    template <class T>
    T take() {
        T v{};
        const std::size_t k = n < sizeof v ? n : sizeof v;
        std::memcpy(&v, p, k);
        p += k;
        n -= k;
        return v;
    }
};

const FormatPtr& format(int which) {
    static const FormatPtr formats[] = {
        parse_format("(8F10.5)"),
        parse_format("(' MEANS'/(8F10.4))"),
        parse_format("(' STD.DEVS.'/(8F10.4))"),
        parse_format("((8F10.4))"),
        parse_format("(' EIGEN VALUES'/(8F10.4))"),
        parse_format("(' CORR.COEF')"),
    };
    return formats[which];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = scratch_dir() + "/out.csv";
    static const FormatPtr log_line = parse_format("(F10.3,A1,F12.5,A1,G25.17,A1,F12.6,A1,F11.8)");
    Bytes in{data, size};
    open_unit(kUnit, path);
    for (int statement = 0; statement < 8 && in.n > 0; ++statement) {
        const uint8_t op = in.take<uint8_t>();
        const std::size_t count = op >> 3;
        switch (op & 7) {
            case 6: {
                const float a = in.take<float>(), b = in.take<float>(), c = in.take<float>();
                const float e = in.take<float>();
                const double t = in.take<double>();
                write_formatted(kUnit, log_line, {a, ",", b, ",", t, ",", c, ",", e});
                break;
            }
            case 7: {
                // List form: values of each kind, with the texts the programs put between.
                const float a = in.take<float>();
                const double b = in.take<double>();
                const int32_t c = in.take<int32_t>();
                write_list(kUnit, {a, ",", b, ",", c});
                write_list(kUnit, {static_cast<int32_t>(count), b, a});
                break;
            }
            default: {
                std::vector<float> v(count);
                for (float& x : v) x = in.take<float>();
                if ((op & 7) == 5) {
                    write_formatted(kUnit, format(5), {});
                } else {
                    write_formatted(kUnit, format(op & 7), {std::span<const float>(v)});
                }
                break;
            }
        }
    }
    close_unit(kUnit);

    const std::string text = get_file(path);
    if (!text.empty() && !text.ends_with("\r\n")) std::abort();
    for (std::size_t k = text.find('\n'); k != std::string::npos; k = text.find('\n', k + 1)) {
        if (k == 0 || text[k - 1] != '\r') std::abort();
    }
    return 0;
}
