/*
 * Turns header cell texts into integers, steps and dates. text_to_int is the base reader: it skips
 * blanks, reads an &H/&O/&B prefixed number or a signed decimal, and saturates through
 * accumulate_digits and saturate. parse_step and parse_date split their text at the first dot, cut
 * fixed digit counts from it, pass each slice to text_to_int, and report failure through the
 * message string. parse_date takes a unit as a parameter, and set_date_unit derives such a unit
 * from an accepted step.
 */
#include "date_time.h"

#include <cstddef>
#include <limits>

namespace {

constexpr int64_t int32_max = std::numeric_limits<int32_t>::max();
constexpr int64_t int32_min = std::numeric_limits<int32_t>::min();

// Accumulates digits of `base` from text[pos] on. The running value is capped
// just above the 32-bit range, so it can never overflow and still saturates.
int64_t accumulate_digits(std::string_view text, size_t pos, int base) {
    // Once value reaches the cap it stays there, because cap times any base of 2 or more is
    // already above the cap; the largest intermediate, cap * 16 + 15, fits easily in 64 bits.
    // Returning cap rather than int32_max lets "-2147483648" negate to exactly int32_min.
    constexpr int64_t cap = int32_max + 1;  // enough for the negative limit too
    int64_t value = 0;
    for (; pos < text.size(); ++pos) {
        const char ch = text[pos];
        int digit;
        if (ch >= '0' && ch <= '9') {
            digit = ch - '0';
        } else if (ch >= 'a' && ch <= 'f') {
            digit = ch - 'a' + 10;
        } else if (ch >= 'A' && ch <= 'F') {
            digit = ch - 'A' + 10;
        } else {
            break;
        }
        // A letter beyond the base ends the number as any other character does, so "&O78" reads 7.
        if (digit >= base) break;
        value = value * base + digit;
        if (value > cap) value = cap;
    }
    return value;
}

int32_t saturate(int64_t value) {
    if (value > int32_max) return static_cast<int32_t>(int32_max);
    if (value < int32_min) return static_cast<int32_t>(int32_min);
    return static_cast<int32_t>(value);
}

bool is_white(char ch) {
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r';
}

}  // namespace

std::string_view date_unit_name(DateUnit unit) {
    switch (unit) {
        case DateUnit::year: return "year";
        case DateUnit::month: return "month";
        case DateUnit::day: return "day";
        case DateUnit::hour: return "hour";
        case DateUnit::minute: return "minute";
        case DateUnit::second: return "second";
        case DateUnit::none: break;
    }
    return "";
}

int32_t text_to_int(std::string_view text) {
    size_t pos = 0;
    while (pos < text.size() && text[pos] == ' ') ++pos;

    // Only spaces are skipped before the prefix test, so after a leading tab the '&' reaches the
    // decimal reading and gives 0. The size test cannot underflow because pos never passes
    // text.size().
    if (text.size() - pos >= 2 && text[pos] == '&') {
        int base = 0;
        switch (text[pos + 1]) {
            case 'H': case 'h': base = 16; break;
            case 'O': case 'o': base = 8; break;
            case 'B': case 'b': base = 2; break;
            default: break;
        }
        if (base != 0) return saturate(accumulate_digits(text, pos + 2, base));
        // Any other letter after "&": the decimal reading below finds no digit.
    }

    while (pos < text.size() && is_white(text[pos])) ++pos;
    // A single sign is taken and the digits must follow it directly, so "++1" and "- 3" both give
    // 0.
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    const int64_t magnitude = accumulate_digits(text, pos, 10);
    return saturate(negative ? -magnitude : magnitude);
}

bool is_single_unit(const DateTime& step) {
    // Computed exactly: the sum fits easily in 64 bits; the product is only
    // followed while it fits, since a nonzero product beyond 64 bits is far
    // larger than any possible sum.
    const int64_t fields[6] = {step.year, step.month, step.day,
                               step.hour, step.minute, step.second};
    // sum starts at 1, so it equals the product of (field + 1) exactly when one field is nonzero:
    // {0,0,7,0,0,0} gives 8 on both sides, while {0,1,1,0,0,0} gives 3 against 4.
    int64_t sum = 1;
    bool zero_factor = false;
    for (int64_t f : fields) {
        sum += f;
        if (f + 1 == 0) zero_factor = true;
    }
    // A field of -1 makes the product 0, so the step passes only when the sum is also 0, as in
    // {0,0,-1,0,0,0}. Deciding here, before the overflow loop, keeps an early overflow from hiding
    // a zero factor later in the list.
    if (zero_factor) return sum == 0;
    int64_t product = 1;
    for (int64_t f : fields) {
        if (__builtin_mul_overflow(product, f + 1, &product)) return false;
    }
    return sum == product;
}

bool parse_step(std::string_view text, DateTime& step, std::string& message) {
    step = DateTime{};
    const size_t dot = text.find('.');
    if (dot == std::string_view::npos) {
        const int32_t n = text_to_int(text);
        // Without a dot the number is read as yyyymmdd: 100 gives month 1 and 10000 year 1. -10000
        // gives year -1 because division truncates toward zero. 101 gives month 1 and day 1 and
        // fails the single-unit test.
        step.year = n / 10000;
        step.month = (n % 10000) / 100;
        step.day = n % 100;
        if (!is_single_unit(step)) {
            message = "Badly formatted unit: " + std::string(text);
            return false;
        }
        return true;
    }
    // The whole part must be exactly "0", so ".01" and "00.01" are rejected here.
    if (text.substr(0, dot) != "0") {
        message = "Badly formatted unit - no '.' needed: " + std::string(text);
        return false;
    }
    const std::string_view fraction = text.substr(dot + 1);
    // The fraction's length picks the unit, and its leading pairs must be zeros. The remaining
    // digits are not validated, so "0.1x" reads as hour 1 and "0.00" as a zero step.
    if (fraction.size() == 2) {
        step.hour = text_to_int(fraction);
        return true;
    }
    if (fraction.size() == 4 && fraction.substr(0, 2) == "00") {
        step.minute = text_to_int(fraction.substr(2));
        return true;
    }
    if (fraction.size() == 6 && fraction.substr(0, 4) == "0000") {
        step.second = text_to_int(fraction.substr(4));
        return true;
    }
    message = "Badly formatted unit: " + std::string(text);
    return false;
}

void set_date_unit(const DateTime& step, DateUnit& unit) {
    if (step.year != 0) unit = DateUnit::year;
    else if (step.month != 0) unit = DateUnit::month;
    else if (step.day != 0) unit = DateUnit::day;
    else if (step.hour != 0) unit = DateUnit::hour;
    else if (step.minute != 0) unit = DateUnit::minute;
    else if (step.second != 0) unit = DateUnit::second;
}

bool parse_date(std::string_view text, DateTime& date, DateUnit unit, std::string& message) {
    date = DateTime{};
    const size_t dot = text.find('.');
    const std::string_view date_part = text.substr(0, dot);
    std::string_view time_part =
        dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);

    // The short forms ignore anything after the dot, so "2010.15" under a yearly unit gives year
    // 2010 alone.
    if (unit == DateUnit::year && date_part.size() == 4) {
        date.year = text_to_int(date_part);
        return true;
    }
    if (unit == DateUnit::month && date_part.size() == 6) {
        date.year = text_to_int(date_part.substr(0, 4));
        date.month = text_to_int(date_part.substr(4, 2));
        return true;
    }
    if (date_part.size() < 5) {
        message = "Error: date too short: " + std::string(text);
        return false;
    }
    const size_t length = date_part.size();
    // The last four characters of the date part are month and day, and everything before them is
    // the year. For example, "2010-12-31" reads the year from "2010-1", the month from "2-" and
    // the day from "31".
    date.year = text_to_int(date_part.substr(0, length - 4));
    date.month = text_to_int(date_part.substr(length - 4, 2));
    date.day = text_to_int(date_part.substr(length - 2, 2));
    // Only large years are rejected. Negative years pass, and a huge year saturates to int32_max
    // and fails here.
    if (date.year >= 10000) {
        message = "Error: date has a very large year: " + std::string(text);
        return false;
    }

    // The time part is peeled from the right two digits at a time. Any length other than 0, 2, 4
    // or 6 leaves text over and fails. An empty part after a trailing dot is accepted.
    if (time_part.size() == 6) {
        date.second = text_to_int(time_part.substr(4, 2));
        time_part = time_part.substr(0, 4);
    }
    if (time_part.size() == 4) {
        date.minute = text_to_int(time_part.substr(2, 2));
        time_part = time_part.substr(0, 2);
    }
    if (time_part.size() == 2) {
        date.hour = text_to_int(time_part);
        time_part = std::string_view();
    }
    if (time_part.empty()) return true;
    message = "Error: incorrect number of digits in time: " + std::string(text);
    return false;
}

void copy_date(const DateTime& source, DateTime& destination) { destination = source; }
