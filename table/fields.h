// The field splitter shared by both loading passes and take_field.
#pragma once

#include <cstddef>
#include <cstring>

#include "console.h"
#include "scan.h"

// Splits the first field off the line [begin, end). Returns where the rest of
// the line starts (end when nothing is left) and sets length to the length of
// the field's text. When out is not null the text is written there; out may
// be begin or any place before it (the text is never longer than the bytes
// it comes from, so only bytes already consumed are overwritten). Prints the
// unexpected-double-quote warning for each bad quote met.
inline char* split_field(char* begin, char* end, char* out, size_t& length) {
    if (begin == end || *begin != '"') {
        // Unquoted: up to the first comma, taken as it stands.
        char* p = const_cast<char*>(scan::find(begin, end, ','));
        length = static_cast<size_t>(p - begin);
        if (out && out != begin) scan::move_short(out, begin, length);
        return p < end ? p + 1 : end;
    }
    // Quoted. The last byte of the line is never examined as the start of a
    // pair: if the scan stops on it, it is taken as the closing quote.
    const bool decode = out != nullptr;
    char* const text = out;
    size_t n = 0;  // text length so far
    char* p = begin + 1;
    char* last = end - 1;
    while (p < last) {
        char* stop = const_cast<char*>(scan::find(p, last, '"'));
        char* quote = stop < last ? stop : nullptr;
        size_t run = static_cast<size_t>(stop - p);
        if (decode) scan::move_short(text + n, p, run);
        n += run;
        p = stop;
        if (!quote) break;
        char next = p[1];  // p < last, so p + 1 is still on the line
        if (next == ',') {
            length = n;
            return p + 2;
        }
        if (next == '"') {
            if (decode) text[n] = '"';
            ++n;
        } else {
            print_line("Warning: encountered unexpected double quote.");
            if (decode) {
                text[n] = '"';
                text[n + 1] = next;
            }
            n += 2;
        }
        p += 2;
    }
    length = n;
    return end;
}
