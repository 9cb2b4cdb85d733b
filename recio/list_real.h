// The list-directed form of a real: its nine significant digits, rounded
// exactly, and their text. (The declarations the writers use are in
// number_text.h; these are its parts, for tests.)
//
// A double is M × 2^E with integers M < 2^53 and E; its nine digits are
// M × 2^E × 10^(8-X) rounded to an integer, X being the decimal exponent of
// the rounded value. Over the magnitudes of about 1e-11 to 1e19 that product
// is computed exactly in 64- and 128-bit integers, so the rounding (to
// nearest, an exact tie to the even neighbour, as the C library's formatting
// rounds) is decided on the exact value; other magnitudes, infinities and
// not-a-numbers are left to the library's conversion.
#pragma once

#include <cstddef>
#include <cstdint>

namespace recio {

struct NineDigits {
    uint32_t digits;  // in [10^8, 10^9)
    int exponent;     // the decimal exponent of the first digit
};

// The rounded digits of a > 0, finite; false when a is outside the range
// computed here.
bool nine_digits(double a, NineDigits* out);

// The "%.9G" text of the digits, with the point always shown (added where
// the form has none): fixed notation for exponents -4 to 8, else mantissa,
// "E" and a signed exponent of at least two digits; trailing zeros of the
// fraction removed. Returns the end of the text, which has at most 15
// characters; the 24 bytes from p may all be stored to.
char* nine_digit_text(NineDigits d, char* p);

}  // namespace recio
