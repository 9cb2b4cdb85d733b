// Finding lines and fields in the loaded text: what the measuring and the
// filling pass share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "scan.h"
#include "warnings.h"

// One line of the text: [begin, end) without its line end. Returns where the
// next line starts. A CR right before the LF belongs to the line end.
inline char* next_line(char* p, char* text_end, char*& line_end) {
    char* lf = static_cast<char*>(std::memchr(p, '\n', static_cast<size_t>(text_end - p)));
    if (!lf) {
        line_end = text_end;
        return text_end;
    }
    line_end = (lf > p && lf[-1] == '\r') ? lf - 1 : lf;
    return lf + 1;
}

// Between one quoted field and the next, every comma ends exactly one
// unquoted field, so such runs are handled a word at a time instead of field
// by field. A double quote starts a quoted field only at the start of the
// line or right after a comma.

// The first double quote after p that follows a comma, or end; *p is no
// double quote.
inline char* next_quoted_field(char* p, char* end) {
    char* quote = p;
    for (;;) {
        quote = const_cast<char*>(scan::find(quote, end, '"'));
        if (quote == end || quote[-1] == ',') return quote;  // quote > p, as *p is no quote
        ++quote;
    }
}

// Splits the quoted field at the start of the line [begin, end) (*begin is
// a double quote) off the line. Returns where the rest of the line starts
// (end when nothing is left) and sets length to the length of the field's
// text. When out is not null the text is written there; out may be begin or
// any place before it (the text is never longer than the bytes it comes
// from, so only bytes already consumed are overwritten). Adds to warnings
// each bad double quote met and, at the end, an unclosed field.
//
// The last byte of the line is never examined as the start of a pair: if the
// scan stops on it, it closes the field when it is a double quote, and is
// otherwise kept as the field's last character, the field being unclosed.
inline char* split_quoted_field(char* begin, char* end, char* out, size_t& length, WarningList& warnings) {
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
            warnings.add(FieldWarning::unexpected_quote);
            if (decode) {
                text[n] = '"';
                text[n + 1] = next;
            }
            n += 2;
        }
        p += 2;
    }
    if (p == last && *last != '"') {
        warnings.add(FieldWarning::unclosed_quote);
        if (decode) text[n] = *last;
        ++n;
    }
    length = n;
    return end;
}
