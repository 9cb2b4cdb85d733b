// The decimal scanner: the text of one number (an optional sign, digits with
// an optional point, an optional exponent) read character by character into
// plain data, which the converter (decimal_convert.h) turns into a double.
//
// The scanner reads from any character source S with `int get(S&)` (the next
// character, or a negative end mark) and `void unget(S&, int)`; the reader
// scans a unit's file (char_source.h), tests and tools a text in memory
// (scan_decimal_text). It is inline so that the reader's source stays in
// registers. It ends nothing: a malformed number comes back as a ScanError,
// and the caller decides what that means.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace recio {

constexpr int kMaxDigits = 40;                 // significant digits kept of a number
constexpr int64_t kMaxExponent = 99999999;     // the largest exponent field

// A scanned number: ± (the kept digits read as an integer) × 10^exponent.
struct DecimalNumber {
    char digits[kMaxDigits];  // the significant digits kept, '1'..'9' first
    int count;                // how many are kept (0: the number is zero)
    uint64_t leading;         // the kept digits as an integer, exact while count <= 19
    int64_t exponent;
    bool negative;            // a "-" sign came first
    bool any_digit;           // at least one digit, zeros included
    bool integer_overflow;    // integer digits beyond the 40 kept (they scale the number)
};

enum class ScanError {
    None,
    InvalidInteger,  // a point or an exponent letter where an integer is required
    ExponentField,   // an exponent without digits, or above kMaxExponent
};

inline bool is_digit(int c) { return static_cast<unsigned>(c - '0') < 10u; }

// The sign and the integer digits, from the first character of the number.
// Leading zeros count as digits but are not kept. Returns the character after
// the digits, read and not pushed back (the reader looks there for the "*" of
// a repeat count).
template <class S>
inline int scan_integer_part(S& s, DecimalNumber& d) {
    // Counted in locals, which stay in registers, and stored once at the end.
    int n = 0;
    uint64_t leading = 0;  // wraps beyond 19 digits, where it is not used
    int64_t exponent = 0;
    bool any_digit = false;
    d.negative = false;
    int c = get(s);
    if (c == '+' || c == '-') {
        d.negative = c == '-';
        c = get(s);
    }
    while (c == '0') {
        any_digit = true;
        c = get(s);
    }
    while (is_digit(c)) {
        any_digit = true;
        if (n < kMaxDigits) {
            d.digits[n++] = static_cast<char>(c);
            leading = leading * 10 + static_cast<uint64_t>(c - '0');
        } else {
            ++exponent;
        }
        c = get(s);
    }
    d.count = n;
    d.leading = leading;
    d.exponent = exponent;
    d.any_digit = any_digit;
    d.integer_overflow = exponent > 0;
    return c;
}

// The fraction, when c is a point: zeros before the first significant digit
// only move the exponent; digits beyond the 40 kept are dropped. c becomes
// the character after the fraction.
template <class S>
inline ScanError scan_fraction(S& s, DecimalNumber& d, int& c, bool integer_required) {
    if (c != '.') return ScanError::None;
    if (integer_required) return ScanError::InvalidInteger;
    int n = d.count;
    uint64_t leading = d.leading;
    int64_t exponent = d.exponent;
    bool any_digit = d.any_digit;
    c = get(s);
    if (n == 0) {
        while (c == '0') {
            any_digit = true;
            --exponent;
            c = get(s);
        }
    }
    while (is_digit(c)) {
        any_digit = true;
        if (n < kMaxDigits) {
            d.digits[n++] = static_cast<char>(c);
            leading = leading * 10 + static_cast<uint64_t>(c - '0');
            --exponent;
        }
        c = get(s);
    }
    d.count = n;
    d.leading = leading;
    d.exponent = exponent;
    d.any_digit = any_digit;
    return ScanError::None;
}

// The exponent: a sign directly after the digits (so "12+3" is 12000, for
// integers too), or, after at least one digit, a letter E, e, D or d with an
// optional sign; then at least one digit. c becomes the character after it.
template <class S>
inline ScanError scan_exponent(S& s, DecimalNumber& d, int& c, bool integer_required) {
    bool negative = false;
    if (c == '+' || c == '-') {
        negative = c == '-';
        c = get(s);
    } else if (d.any_digit && (c == 'E' || c == 'e' || c == 'D' || c == 'd')) {
        if (integer_required) return ScanError::InvalidInteger;
        c = get(s);
        if (c == '+' || c == '-') {
            negative = c == '-';
            c = get(s);
        }
    } else {
        return ScanError::None;
    }
    if (!is_digit(c)) return ScanError::ExponentField;
    int64_t e = 0;
    while (is_digit(c)) {
        e = e * 10 + (c - '0');
        if (e > kMaxExponent) return ScanError::ExponentField;
        c = get(s);
    }
    d.exponent += negative ? -e : e;
    return ScanError::None;
}

// The rest of a number after its integer part, c being the character that
// ended the integer part; c becomes the first character after the number.
template <class S>
inline ScanError scan_fraction_and_exponent(S& s, DecimalNumber& d, int& c, bool integer_required) {
    const ScanError e = scan_fraction(s, d, c, integer_required);
    if (e != ScanError::None) return e;
    return scan_exponent(s, d, c, integer_required);
}

// One number at the start of text, scanned as the reader scans it (a "*"
// ends it like any other character). *used receives the number of bytes the
// number took (meaningless after an error). Whether it is a number at all is
// d.any_digit.
ScanError scan_decimal_text(std::string_view text, bool integer_required, DecimalNumber& d, std::size_t* used);

}  // namespace recio
