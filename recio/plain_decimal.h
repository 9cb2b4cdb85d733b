// The short way through the decimal scanner: a number in its plain form
// (an optional sign, at most 19 digits with an optional point, an optional
// E/e/D/d exponent of at most 7 digits with an optional sign) read straight
// from memory, eight digits a step, without the per-character source, and
// converted as decimal_value converts the character scanner's result.
//
// It says yes only where the character scanner (decimal_scan.h) would take
// the same bytes as the same number without an error; anything else (no
// digit, a "*" after the digits, a sign straight after the digits, a point
// or an exponent where an integer is required, more digits, a long
// exponent) is "not plain", and the caller hands the same bytes to the
// character scanner, which gives the value or the error. The bytes read lie
// within kPlainWindow bytes of the start, which the caller guarantees are
// there.
//
// The commonest forms, the short forms (below), have one stage for both
// ways the reader meets them: one number at a time (short_forms, through
// scan_plain_number) and a run of numbers each followed by a comma (the run
// of read_list.cc): their bounds, their exact values and their sign.
// decimal_fuzz holds the first against the character scanner;
// read_list_fuzz and read_list_test hold both, inside whole statements,
// against the reader without its short ways (read_list_plain.h).
#pragma once

#include <bit>
#include <cstdint>

#include "byte_digits.h"
#include "decimal_convert.h"

namespace recio {

// Bytes from the start of a number that the plain scanner may read.
constexpr int kPlainWindow = 64;

namespace plain {

inline constexpr uint64_t kTens[] = {1u,      10u,      100u,      1000u,      10000u,
                                     100000u, 1000000u, 10000000u, 100000000u};

inline bool is_digit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

// A run of digits from p: its integer appended to *m, its length added to
// *total. Stops after the run or once *total is over 19 (then *m is not used).
inline const char* digit_run(const char* p, uint64_t* m, int* total) {
    for (;;) {
        const uint64_t v = bytes::load8_text(p);
        const int k = bytes::digit_count(v);
        if (k == 0) return p;
        *m = *m * kTens[k] + bytes::digits_value(v, k);
        *total += k;
        p += k;
        if (k < 8 || *total > 19) return p;
    }
}

inline bool is_exponent_letter(char c) { return c == 'E' || c == 'e' || c == 'D' || c == 'd'; }

// A character that, straight after digits, would continue the number as an
// exponent or make them a repeat count.
inline bool continues_number(char c) { return is_exponent_letter(c) || c == '+' || c == '-' || c == '*'; }

// The value of ± m × 10^exponent as decimal_value gives it: the nearest
// double, and zero without a sign when the digits are all zeros.
inline double signed_value(bool negative, uint64_t m, int64_t exponent) {
    if (m == 0) return 0;
    const double v = integer_in_one_step(m, exponent) ? one_step(m, exponent) : integer_magnitude(m, exponent);
    return negative ? -v : v;
}

// The plain number at q (after its sign) in any of its forms.
[[gnu::noinline]] inline const char* scan_any(const char* q, bool negative, bool integer_required, double* value) {
    uint64_t m = 0;
    int total = 0;
    q = digit_run(q, &m, &total);
    if (*q == '*') return nullptr;  // a repeat count
    int64_t exponent = 0;
    if (*q == '.') {
        if (integer_required) return nullptr;
        const int before = total;
        q = digit_run(q + 1, &m, &total);
        exponent = -(total - before);
    }
    if (total == 0 || total > 19) return nullptr;
    if (*q == '+' || *q == '-') return nullptr;  // an exponent sign straight after the digits
    if (is_exponent_letter(*q)) {
        if (integer_required) return nullptr;
        ++q;
        bool exponent_negative = false;
        if (*q == '+' || *q == '-') {
            exponent_negative = *q == '-';
            ++q;
        }
        const uint64_t v = bytes::load8_text(q);
        const int k = bytes::digit_count(v);
        if (k == 0 || k == 8) return nullptr;
        const int64_t e = static_cast<int64_t>(bytes::digits_value(v, k));
        exponent += exponent_negative ? -e : e;
        q += k;
    }
    *value = signed_value(negative, m, exponent);
    return q;
}

}  // namespace plain

namespace plain {

// The short forms: up to kShortWhole digits, then a point and up to
// kShortFraction digits, or up to kShortWhole digits alone; at least one
// digit in all. Their values are made from the digits here, exactly, as
// below, without the converter. Both ways of meeting them (short_forms
// below, one number at a time, and the run of read_list.cc) test these
// bounds in place, each in the shape its own scan gives.
constexpr int kShortWhole = 8;     // one word of digits
constexpr int kShortFraction = 7;  // with the whole digits, at most 15 in all
static_assert(kShortWhole + kShortFraction <= 15, "a short form's digits must make an exact double");

// A short integer form's value: its integer, exact as a double.
inline double short_integer_magnitude(uint64_t whole) { return static_cast<double>(static_cast<int64_t>(whole)); }

// A short decimal form's value from the whole digits' integer and the
// fraction digits' (fraction_digits of them). Together at most 15 digits and
// a power of ten up to 10^7, both exact doubles, so the quotient rounded
// once is the nearest double, as the one step gives it.
inline double short_decimal_magnitude(uint64_t whole, uint64_t fraction, int fraction_digits) {
    const uint64_t m = whole * kTens[fraction_digits] + fraction;
    return static_cast<double>(static_cast<int64_t>(m)) / kPowersOfTen[fraction_digits];
}

// The sign put on a short form's value. Adding zero turns the -0 of "-0.0"
// into the +0 the reader gives for a number without significant digits,
// and changes nothing else.
inline double signed_short(bool negative, double magnitude) { return (negative ? -magnitude : magnitude) + 0.0; }

// The short forms once the integer digits are known: their integer, how
// many (0 to 8), and the character after them. Then a point and up to 7
// digits, or nothing more; the other plain forms go to scan_any.
[[gnu::always_inline]] inline const char* short_forms(const char* q, bool negative, bool integer_required,
                                                      uint64_t whole, int k, double* value) {
    const char c = q[k];
    double magnitude;
    const char* end;
    if (c == '.' && !integer_required) {
        const uint64_t f = bytes::load8_text(q + k + 1);
        const int kf = bytes::digit_count(f);
        end = q + k + 1 + kf;
        // k is at most kShortWhole: the whole digits came from one word.
        if (kf > kShortFraction || (k | kf) == 0 || continues_number(*end))
            return scan_any(q, negative, integer_required, value);
        magnitude = short_decimal_magnitude(whole, bytes::short_digits_value(f, kf), kf);
    } else if (k > 0 && c != '.' && !continues_number(c)) {
        end = q + k;
        magnitude = short_integer_magnitude(whole);
    } else {
        return scan_any(q, negative, integer_required, value);
    }
    *value = signed_short(negative, magnitude);
    return end;
}

}  // namespace plain

// The plain number at p: its value to *value, and the first byte after it;
// null when the text is not a plain number (see above). The commonest forms
// (up to 8 digits, with a point and up to 7 more, or alone) are taken here,
// the two runs converted side by side; the others by plain::scan_any.
[[gnu::always_inline]] inline const char* scan_plain_number(const char* p, bool integer_required, double* value) {
    using namespace plain;
    const char* q = p;
    const bool negative = *q == '-';
    if (negative || *q == '+') ++q;
    const uint64_t w = bytes::load8_text(q);
    const int k = bytes::digit_count(w);
    if (k < 8) [[likely]] return short_forms(q, negative, integer_required, bytes::short_digits_value(w, k), k, value);
    if (is_digit(q[8])) return scan_any(q, negative, integer_required, value);
    return short_forms(q, negative, integer_required, bytes::digits_value(w, 8), 8, value);
}

}  // namespace recio
