// The texts of numbers in written records: the list-directed real form and
// the fixed (F), general (G) and exponent fields of formatted records.
#pragma once

#include <cstddef>
#include <cstdint>

namespace recio {

// A list-directed real: a blank, "-" or a blank, then the magnitude with 9
// significant digits (always with a decimal point; zero as "0."). Returns
// the number of characters, at most 24; out must have room for 32 (the
// bytes after the text are scratch).
std::size_t list_real_text(double value, char* out);
// The same text always through the platform's exact conversion (the
// reference of the fast path above).
std::size_t list_real_text_exact(double value, char* out);

// A list-directed integer: a blank, "-" if negative, the digits. Writes at
// most 12 characters; *digit_count receives the number of digits.
std::size_t list_int_text(int32_t value, char* out, std::size_t* digit_count);

// Fields of exactly w characters (w >= 0) written to out.
void f_field(double value, int w, int d, char* out);  // Fw.d
void e_field(double value, int w, int d, char* out);  // exponent form, d significant digits
void g_field(double value, int w, int d, char* out);  // Gw.d

}  // namespace recio
