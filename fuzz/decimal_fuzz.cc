// The decimal scanner and converter alone against the C library's strtod.
// The first input byte says whether an integer is required; the rest is the
// text. For every text the scanner takes as a number:
//   - the converted value equals strtod of the scanned data (sign, kept
//     digits, "e", exponent), bit for bit;
//   - it equals strtod of the bytes the number took, with D/d read as E and
//     an E put before an exponent sign that follows the digits directly
//     ("12+3" is 12E+3), and strtod takes all of those bytes.
// Where the reader's rules and strtod part:
//   - beyond 40 significant digits the reader keeps the first 40 (integer
//     digits beyond them only scale the number, fraction digits beyond them
//     are dropped), while strtod rounds on all of them: only the first
//     comparison is made;
//   - a number without significant digits is +0 whatever its sign, where
//     strtod gives -0 for "-0": the second comparison is of the numbers, not
//     of their bits (the first checks for +0);
//   - an exponent above 99999999 is refused, where strtod would take it: such
//     texts are not numbers here and are not compared.
// Magnitudes of 10^400 and more, and below 10^-401, are infinite and zero
// without converting; that is how strtod rounds them too, so they are
// compared like any other.
// The short way for plain numbers (plain_decimal.h) is held to the scanner:
// whatever text it takes, the scanner takes as the same bytes, without an
// error, and converts to the same double.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "decimal_convert.h"
#include "decimal_scan.h"
#include "plain_decimal.h"

namespace {

using recio::DecimalNumber;

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

double library_value(const std::string& text) {
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size()) __builtin_trap();  // not one number to the library
    return v;
}

// The scanned data as a text for strtod.
std::string scanned_text(const DecimalNumber& d) {
    std::string t = d.negative ? "-" : "";
    t.append(d.digits, static_cast<std::size_t>(d.count));
    return t + "e" + std::to_string(d.exponent);
}

// The bytes a number took, in the library's spelling, and how many
// significant digits its mantissa has.
std::string library_spelling(std::string_view taken, int* significant) {
    std::string t;
    *significant = 0;
    bool in_exponent = false;
    bool nonzero_seen = false;
    for (std::size_t i = 0; i < taken.size(); ++i) {
        const char c = taken[i];
        if (c == 'D' || c == 'd' || c == 'E' || c == 'e') {
            in_exponent = true;
            t += 'E';
            continue;
        }
        if ((c == '+' || c == '-') && i > 0 && !in_exponent) {
            in_exponent = true;
            t += 'E';
        }
        if (!in_exponent && c >= '0' && c <= '9') {
            nonzero_seen = nonzero_seen || c != '0';
            if (nonzero_seen) ++*significant;
        }
        t += c;
    }
    return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const bool integer_required = (data[0] & 1) != 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);

    DecimalNumber d;
    std::size_t used = 0;
    const recio::ScanError error = recio::scan_decimal_text(text, integer_required, d, &used);

    // The text with the room after it that the short way may read.
    const std::string room = std::string(text) + std::string(recio::kPlainWindow, ' ');
    double plain = 0;
    if (const char* end = recio::scan_plain_number(room.data(), integer_required, &plain)) {
        if (error != recio::ScanError::None || !d.any_digit) __builtin_trap();
        if (static_cast<std::size_t>(end - room.data()) != used) __builtin_trap();
        if (!same_bits(plain, recio::decimal_value(d))) __builtin_trap();
    }

    if (error != recio::ScanError::None) return 0;
    if (!d.any_digit) return 0;  // no number: a null value or an error to the reader
    if (used == 0 || used > text.size()) __builtin_trap();
    const std::string_view taken = text.substr(0, used);
    if (integer_required && taken.find_first_of(".DdEe") != std::string_view::npos) __builtin_trap();

    const double value = recio::decimal_value(d);
    if (d.count == 0) {
        if (!same_bits(value, 0.0)) __builtin_trap();
    } else if (!same_bits(value, library_value(scanned_text(d)))) {
        __builtin_trap();
    }

    int significant = 0;
    const double library = library_value(library_spelling(taken, &significant));
    if (significant > recio::kMaxDigits) return 0;
    if (d.count == 0 ? value != library : !same_bits(value, library)) __builtin_trap();
    return 0;
}
