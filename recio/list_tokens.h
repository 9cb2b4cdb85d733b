// The list tokenizer of read statements, between the characters of the file
// and the values of the items: blanks, tabs and line ends between values, the
// comma (a null value where no value stands before it), the repeat count
// "r*", and the slash that ends a statement. The numbers themselves are
// scanned by decimal_scan.h and converted by decimal_convert.h.
//
// Inline, so that the character source stays in registers for the whole
// statement. Malformed input ends the run through the fatal report.
#pragma once

#include <cstdint>

#include "char_source.h"
#include "decimal_convert.h"
#include "decimal_scan.h"
#include "units.h"

namespace recio {

// The reading state of one statement.
struct ListState {
    int64_t repeat;   // items still to take the current value (0: none pending)
    bool quit;        // a "/" ended the statement
    bool have_value;  // the current value is present (false for a null value)
    double value;
};

// The count of "r*": the digits kept, as an integer (at most 40 digits, so
// it saturates rather than overflows).
inline int64_t repeat_count(const DecimalNumber& d) {
    int64_t count = 0;
    for (int i = 0; i < d.count; ++i) {
        count = count > (INT64_MAX - 9) / 10 ? INT64_MAX : count * 10 + (d.digits[i] - '0');
    }
    return count;
}

// One value: an optional repeat count "r*", then a number, or nothing (a
// null value, when a comma or slash follows, or a blank after "r*"). Does
// nothing while a repeated or null value is pending.
[[gnu::always_inline]] inline void take_value(CharSource& s, ListState& st, bool integer_required) {
    if (st.repeat > 0) return;
    st.repeat = 1;
    st.have_value = false;
    DecimalNumber d;
    int c = scan_integer_part(s, d);
    bool after_star = false;
    if (c == '*') {
        // A count of zero, a signed count and one too long to keep are refused.
        if (d.count == 0 || d.integer_overflow || d.negative) io_fatal(112, "bad repetition count");
        st.repeat = repeat_count(d);
        after_star = true;
        c = scan_integer_part(s, d);  // the value itself, which may be signed
    }
    const ScanError e = scan_fraction_and_exponent(s, d, c, integer_required);
    if (e == ScanError::InvalidInteger) io_fatal(115, "invalid integer");
    if (e == ScanError::ExponentField) io_fatal(112, "exponent field");
    unget(s, c);
    st.value = decimal_value(d);
    if (d.any_digit) {
        st.have_value = true;
    } else if (!(c == ',' || c == '/' || (after_star && (c == ' ' || c == '\t' || c == '\n')))) {
        io_fatal(112, "invalid number");
    }
}

// The separator after a value: blanks and tabs, then one comma, which is
// left for the next item while repetitions of this value are pending.
inline void skip_separator(CharSource& s, const ListState& st) {
    int c;
    do c = get(s);
    while (c == ' ' || c == '\t');
    if (!(c == ',' && st.repeat <= 1)) unget(s, c);
}

// The value for the next item: a pending repetition or null, or the next one
// in the file. Blanks, tabs and line ends before a value are passed over; a
// comma there is a null value, a slash ends the statement, and the end of the
// file ends the run. Afterwards st.quit, or st.have_value and st.value, tell
// what was found; the caller counts the repetition down.
[[gnu::always_inline]] inline void next_value(CharSource& s, ListState& st, bool integer_required) {
    if (s.eof_seen) io_fatal(-1, "list in");
    if (st.repeat == 0) {
        st.have_value = false;
        for (;;) {
            const int c = get(s);
            if (c == ' ' || c == '\t' || c == '\n') continue;
            if (c == ',') {
                st.repeat = 1;  // a null value
                return;
            }
            if (c == '/') {
                st.quit = true;
                return;
            }
            if (c == kEnd) io_fatal(-1, "list in");
            unget(s, c);
            break;
        }
    }
    take_value(s, st, integer_required);
    skip_separator(s, st);
}

}  // namespace recio
