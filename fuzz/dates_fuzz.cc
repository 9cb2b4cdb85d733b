// The splitter's readers of header cells on arbitrary texts: text_to_int, the
// step reader and the date reader under every unit, followed by what the
// program does with accepted values (rendering them, moving dates by the step).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "calendar.h"
#include "date_time.h"
#include "formatting.h"

namespace {

constexpr DateUnit kUnits[] = {DateUnit::none, DateUnit::year,   DateUnit::month, DateUnit::day,
                               DateUnit::hour, DateUnit::minute, DateUnit::second};

// The next text up to a NUL byte (the separator of the input's parts).
std::string next_part(std::string_view& in) {
    const std::size_t nul = in.find('\0');
    std::string part(in.substr(0, nul));
    in.remove_prefix(nul == std::string_view::npos ? in.size() : nul + 1);
    return part;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view in(reinterpret_cast<const char*>(data), size);
    const std::string step_text = next_part(in);
    const std::string start_text = next_part(in);
    const std::string end_text = next_part(in);

    // An integer read and written back reads the same.
    for (const std::string* t : {&step_text, &start_text, &end_text}) {
        const int32_t v = text_to_int(*t);
        if (text_to_int(int_to_text(v)) != v) std::abort();
    }

    DateTime step;
    std::string message;
    DateUnit unit = DateUnit::none;
    if (parse_step(step_text, step, message)) {
        set_date_unit(step, unit);
        (void)format_step(step);
    }
    for (DateUnit u : kUnits) {
        DateTime d;
        if (parse_date(start_text, d, u, message)) (void)format_date(d, u);
    }

    // The program's use of an accepted step and dates: render, then move the
    // first date on and the last date back a few steps.
    DateTime start, end;
    if (parse_date(start_text, start, unit, message) && parse_date(end_text, end, unit, message)) {
        (void)format_date(start, unit);
        (void)format_date(end, unit);
        for (int i = 0; i < 3; ++i) {
            advance_date(start, step, unit);
            retreat_date(end, step, unit);
            (void)format_date(start, unit);
            (void)format_date(end, unit);
        }
    }
    return 0;
}
