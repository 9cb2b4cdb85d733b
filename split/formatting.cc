/*
 * Turns integers, dates, steps and column titles into the fixed texts the splitter writes. A date
 * is a padded year text followed by two-character fields from append_two_digits. A step puts its
 * first nonzero field, padded by format_number, behind runs of zeros. A title is reduced to
 * lower-case letter words, and a few letters of each are kept.
 */
#include "formatting.h"

#include <cstddef>

#include "text.h"

namespace {

// The last `count` characters of `text` (all of it when shorter).
std::string last_chars(const std::string& text, size_t count) {
    return text.size() <= count ? text : text.substr(text.size() - count);
}

// Appends the last two characters of "00000" + the value: a leading zero for
// 0-9, only the last two digits of larger values, "-1" to "-9" for -1 to -9.
void append_two_digits(std::string& text, int32_t value) {
    text += last_chars(std::string("00000").append(int_to_text(value)), 2);
}

// Years from -999 to 999 are padded to four digits, with any minus before the zeros: -5 gives
// "-0005" and 999 gives "0999". Larger magnitudes, down to the 32-bit minimum, are written as they
// are, so the negation below only ever sees -999 to -1.
std::string year_text(int32_t year) {
    if (year >= 1000 || year <= -1000) return int_to_text(year);
    if (year >= 0) return last_chars(std::string("0000").append(int_to_text(year)), 4);
    return std::string("-").append(last_chars(std::string("0000").append(int_to_text(-year)), 4));
}

bool is_ascii_letter(char ch) { return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'); }

}  // namespace

std::string int_to_text(int64_t value) { return std::to_string(value); }

std::string format_number(int64_t value, std::string_view mask) {
    // The magnitude of the most negative 64-bit value is taken as unsigned.
    const uint64_t magnitude =
        value < 0 ? uint64_t{0} - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    std::string digits = std::to_string(magnitude);
    // Only the mask's length counts, not its characters: -3 with "0000" gives "3", then "0003",
    // then "-0003", while 123 with "00" stays "123".
    if (digits.size() < mask.size()) digits.insert(0, mask.size() - digits.size(), '0');
    if (value < 0) digits.insert(0, 1, '-');
    return digits;
}

std::string format_date(const DateTime& date, DateUnit unit) {
    std::string text = year_text(date.year);
    switch (unit) {
        case DateUnit::year:
            return text.append("0000");
        case DateUnit::month:
            append_two_digits(text, date.month);
            return text.append("00");
        default:
            break;
    }
    append_two_digits(text, date.month);
    append_two_digits(text, date.day);
    if (date.hour != 0 || date.minute != 0 || date.second != 0) {
        text += '.';
        append_two_digits(text, date.hour);
        append_two_digits(text, date.minute);
        append_two_digits(text, date.second);
    }
    return text;
}

// The fields before the chosen one become zero runs, so its digits land where they would in a date
// text, and later fields are ignored: {0, 2, 3, ...} gives "00000200" and minute 30 gives
// "0.0030".
std::string format_step(const DateTime& step) {
    if (step.year != 0) return format_number(step.year, "0000").append("0000");
    if (step.month != 0) {
        return std::string("0000").append(format_number(step.month, "00")).append("00");
    }
    if (step.day != 0) return std::string("000000").append(format_number(step.day, "00"));
    if (step.hour != 0) return std::string("0.").append(format_number(step.hour, "00"));
    if (step.minute != 0) return std::string("0.00").append(format_number(step.minute, "00"));
    if (step.second != 0) return std::string("0.0000").append(format_number(step.second, "00"));
    return "";
}

std::string abbreviate_title(std::string_view title) {
    // Letters only, words separated by single blanks.
    std::string words;
    // Only ASCII letters are kept. Blank, tab, hyphen and slash end a word with a single blank,
    // never one at the start. Every other byte, digits and bytes above 0x7f included, is dropped
    // without ending a word, so "R&D" gives "rd".
    for (char ch : title) {
        if (is_ascii_letter(ch)) {
            words += ch;
        } else if (ch == ' ' || ch == '\t' || ch == '-' || ch == '/') {
            if (!words.empty() && words.back() != ' ') words += ' ';
        }
    }
    while (!words.empty() && words.back() == ' ') words.pop_back();
    for (char& ch : words) ch = sys::ascii_lower(ch);

    std::string result;
    std::string_view rest = words;
    // Each word followed by a blank adds up to three letters, and the last word is added whole;
    // the loop stops at six letters. "Gross Domestic Product" adds "gro" and "dom", then ends;
    // "Sunspots" gives "sunspots", which the cut below makes "sunspo".
    while (result.size() < 6 && !rest.empty()) {
        const size_t blank = rest.find(' ');
        if (blank == std::string_view::npos) {
            result += rest;
            break;
        }
        result += rest.substr(0, blank < 3 ? blank : 3);
        rest = rest.substr(blank + 1);
    }
    return result.substr(0, result.size() < 6 ? result.size() : 6);
}
