// The rule that decides what a value line of a series file holds: a missing
// value marker gives an empty line, numeric text its own bytes, anything
// else an empty line and a problem. Shared by the series files and the
// column stage, which makes the lines of several columns at once.
#pragma once

#include <bit>
#include <cstddef>
#include <string_view>

#include "byte_digits.h"

// The three cell texts that stand for a missing value (empty ones included).
struct MissingMarkers {
    std::string_view m1, m2, m3;
};

// Not empty, and only digits, at most one ".", and "-" only in first place.
// Inline: it is asked of every cell. Texts of up to 16 bytes are classed
// eight bytes at a time (bytes/byte_digits.h), longer ones byte by byte.
inline bool is_numeric_text(std::string_view text) {
    const char* p = text.data();
    const size_t n = text.size();
    if (n == 0) return false;
    if (n <= 16) return bytes::decimal_upto16(p, n);
    return bytes::plain::decimal_text(p, n);
}

// The cell is one of the markers.
inline bool is_missing(std::string_view cell, const MissingMarkers& markers) {
    return cell == markers.m1 || cell == markers.m2 || cell == markers.m3;
}
