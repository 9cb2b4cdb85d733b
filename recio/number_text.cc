#include "number_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>


namespace recio {

namespace {

// Room for the fixed-point text of the largest double with the largest
// number of decimals a format may ask for (see format.cc).
constexpr int kMaxDecimals = 400;
constexpr std::size_t kFixedRoom = 310 + kMaxDecimals + 8;

void fill(char* out, int n, char c) {
    for (int i = 0; i < n; ++i) out[i] = c;
}

// Infinities and not-a-numbers in a field: right-aligned words, or asterisks
// where even the short word does not fit.
void non_finite_field(double value, int w, char* out) {
    const char* word;
    if (std::isnan(value)) {
        word = "NaN";
    } else if (value < 0) {
        word = w >= 9 ? "-Infinity" : "-Inf";
    } else {
        word = w >= 8 ? "Infinity" : "Inf";
    }
    const int n = static_cast<int>(std::strlen(word));
    if (n > w) {
        fill(out, w, '*');
        return;
    }
    fill(out, w - n, ' ');
    std::memcpy(out + (w - n), word, static_cast<std::size_t>(n));
}

}  // namespace

std::size_t list_int_text(int32_t value, char* out, std::size_t* digit_count) {
    char digits[12];
    std::size_t n = 0;
    uint32_t m = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    do {
        digits[n++] = static_cast<char>('0' + m % 10);
        m /= 10;
    } while (m != 0);
    *digit_count = n;
    std::size_t len = 0;
    out[len++] = ' ';
    if (value < 0) out[len++] = '-';
    while (n > 0) out[len++] = digits[--n];
    return len;
}

void f_field(double value, int w, int d, char* out) {
    if (w <= 0) return;
    if (!std::isfinite(value)) {
        non_finite_field(value, w, out);
        return;
    }
    if (d > kMaxDecimals) d = kMaxDecimals;
    bool negative = value < 0;
    char text[kFixedRoom];
    char* end = std::to_chars(text, text + sizeof text, std::fabs(value), std::chars_format::fixed, d).ptr;
    if (d == 0) *end++ = '.';
    int len = static_cast<int>(end - text);
    if (negative) {
        // A negative value whose printed digits are all zeros has no sign.
        bool all_zero = true;
        for (int i = 0; i < len; ++i) {
            if (text[i] >= '1' && text[i] <= '9') all_zero = false;
        }
        if (all_zero) negative = false;
    }
    const int n = len + (negative ? 1 : 0);
    const char* shown = text;
    if (n > w) {
        if (text[0] == '0' && n - 1 == w) {
            ++shown;  // the leading zero gives way; the field is exactly full
            --len;
        } else {
            fill(out, w, '*');
            return;
        }
    }
    int pad = w - (len + (negative ? 1 : 0));
    fill(out, pad, ' ');
    if (negative) out[pad++] = '-';
    std::memcpy(out + pad, shown, static_cast<std::size_t>(len));
}

void e_field(double value, int w, int d, char* out) {
    if (w <= 0) return;
    if (!std::isfinite(value)) {
        non_finite_field(value, w, out);
        return;
    }
    const bool negative = value < 0;
    int delta = w - (d + 5 + (negative ? 1 : 0));
    if (delta < 0 || d <= 0 || d > kMaxDecimals) {
        fill(out, w, '*');
        return;
    }
    bool lead_zero = false;
    if (delta > 0) {
        lead_zero = true;
        --delta;
    }
    // d significant digits, and the decimal exponent raised by 1 so that the
    // digits follow the point.
    char text[kMaxDecimals + 16];
    int exponent = 0;
    char* digits = text;
    const double a = std::fabs(value);
    if (a == 0) {
        fill(text, d, '0');
    } else {
        char* end = std::to_chars(text, text + sizeof text, a, std::chars_format::scientific, d - 1).ptr;
        char* e = static_cast<char*>(std::memchr(text, 'e', static_cast<std::size_t>(end - text)));
        std::from_chars(e[1] == '+' ? e + 2 : e + 1, end, exponent);
        if (d > 1) std::memmove(text + 1, text + 2, static_cast<std::size_t>(d - 1));  // drop the point
        exponent += 1;
    }
    char* p = out;
    fill(p, delta, ' ');
    p += delta;
    if (negative) *p++ = '-';
    if (lead_zero) *p++ = '0';
    *p++ = '.';
    std::memcpy(p, digits, static_cast<std::size_t>(d));
    p += d;
    const int mag = exponent < 0 ? -exponent : exponent;
    if (mag <= 99) {
        *p++ = 'E';
        *p++ = exponent < 0 ? '-' : '+';
        *p++ = static_cast<char>('0' + mag / 10);
        *p++ = static_cast<char>('0' + mag % 10);
    } else {
        // Three exponent digits: the letter gives way to them.
        *p++ = exponent < 0 ? '-' : '+';
        *p++ = static_cast<char>('0' + mag / 100);
        *p++ = static_cast<char>('0' + mag / 10 % 10);
        *p++ = static_cast<char>('0' + mag % 10);
    }
}

void g_field(double value, int w, int d, char* out) {
    if (w <= 0) return;
    const double a = std::fabs(value);
    if (w < 4 && std::isfinite(value) && !(a > 0 && a < 0.1)) {
        fill(out, w, '*');
        return;
    }
    if (a > 0 && a < 0.1) {
        e_field(value, w, d, out);
        return;
    }
    if (a == 0) {
        f_field(value, w - 4, d - 1 < 0 ? 0 : d - 1, out);
        fill(out + (w - 4), 4, ' ');
        return;
    }
    double power = 1;  // 10^i by repeated multiplication
    for (int i = 0; i <= d; ++i) {
        if (a < power) {
            f_field(value, w - 4, d - i, out);
            fill(out + (w - 4), 4, ' ');
            return;
        }
        power *= 10;
    }
    e_field(value, w, d, out);
}

}  // namespace recio
