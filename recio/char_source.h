// The characters of a unit's file as the list reader takes them: one at a
// time with one of push-back, a CR before LF folded into the line end, and an
// end mark at the end of the file (which also sets the unit's at_end).
//
// The reader works on the unit's input buffer through two pointers that stay
// in registers while it runs; only a buffer boundary or a CR leaves the
// fast path. All of it is inline: where the compiler sees every use of the
// source, it knows that nothing else writes the two pointers.
#pragma once

#include <cstddef>
#include <cstring>

#include "unit_table.h"

namespace recio {

constexpr int kEnd = -1;  // the end mark of the file

struct CharSource {
    Unit* u;
    const char* p;
    const char* end;
    bool eof_seen;  // the end of the file was met during this statement
};

inline void reload(CharSource& s) {
    s.u->in_pos = const_cast<char*>(s.p);
    refill(*s.u);
    s.p = s.u->in_pos;
    s.end = s.u->in_end;
}

// The buffer is used up: refilled from the file, or the end mark.
inline int get_slow(CharSource& s) {
    if (!s.u->in_eof && !s.u->at_end) reload(s);
    if (s.p == s.end) {
        s.u->at_end = true;
        s.eof_seen = true;
        return kEnd;
    }
    return static_cast<unsigned char>(*s.p++);
}

// A CR was read: with an LF after it, the two are one line end.
inline int after_cr(CharSource& s) {
    if (s.p == s.end && !s.u->in_eof) reload(s);  // keeps the CR before the new data
    if (s.p < s.end && *s.p == '\n') {
        ++s.p;
        return '\n';
    }
    return '\r';
}

inline int get(CharSource& s) {
    int c;
    if (s.p < s.end) [[likely]] {
        c = static_cast<unsigned char>(*s.p++);
    } else {
        c = get_slow(s);
    }
    if (c == '\r') [[unlikely]] return after_cr(s);
    return c;
}

inline void unget(CharSource& s, int c) {
    if (c != kEnd) --s.p;
}

// Skips the rest of the line up to and including its LF; meeting the end of
// the file instead sets at_end.
inline void skip_rest_of_line(CharSource& s) {
    if (s.u->at_end) return;
    for (;;) {
        const void* nl = std::memchr(s.p, '\n', static_cast<std::size_t>(s.end - s.p));
        if (nl) {
            s.p = static_cast<const char*>(nl) + 1;
            return;
        }
        s.p = s.end;
        if (get_slow(s) == '\n') return;
        if (s.u->at_end) return;
    }
}

}  // namespace recio
