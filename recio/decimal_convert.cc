/*
 * Converts kept digits and a power of ten to the nearest double. Trailing zeros move into the
 * exponent first. Where the header's one exact step applies, it is used; otherwise the digits are
 * written out with an exponent and parsed by std::from_chars.
 */
#include "decimal_convert.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace recio {

double digits_to_double_exact(const char* digits, int n, int64_t exp) {
    // For example, digits "123" with exp -5 give magnitude -2, which is the value 0.00123.
    const int64_t magnitude = exp + n;  // the value lies in [10^(magnitude-1), 10^magnitude)
    if (magnitude > 400) return HUGE_VAL;
    if (magnitude < -400) return 0.0;
    char text[kMaxDigits + 24];
    std::memcpy(text, digits, static_cast<std::size_t>(n));
    char* p = text + n;
    *p++ = 'e';
    p = std::to_chars(p, text + sizeof text, exp).ptr;
    double v = 0;
    const auto r = std::from_chars(text, p, v);
    // from_chars leaves v untouched when the result is out of range, so the magnitude picks
    // infinity or zero.
    if (r.ec == std::errc::result_out_of_range) v = magnitude > 0 ? HUGE_VAL : 0.0;
    return v;
}

double decimal_magnitude(const DecimalNumber& d) {
    int n = d.count;
    int64_t exp = d.exponent;
    while (d.digits[n - 1] == '0') {  // the first digit kept is not a zero
        --n;
        ++exp;
    }
    if (exact_in_one_step(n, exp)) {
        uint64_t m = 0;
        for (int i = 0; i < n; ++i) m = m * 10 + static_cast<uint64_t>(d.digits[i] - '0');
        return one_step(m, exp);
    }
    return digits_to_double_exact(d.digits, n, exp);
}

double integer_magnitude(uint64_t m, int64_t exp) {
    // For example, m 1200 with exp 3 becomes m 12 with exp 5.
    while (m % 10 == 0) {
        m /= 10;
        ++exp;
    }
    if (integer_in_one_step(m, exp)) return one_step(m, exp);
    char digits[24];
    const int n = static_cast<int>(std::to_chars(digits, digits + sizeof digits, m).ptr - digits);
    return digits_to_double_exact(digits, n, exp);
}

}  // namespace recio
