// The line a write statement builds, without a size limit, and its end on a
// unit. Shared by the list-directed and the formatted writer.
#pragma once

#include <cstddef>

#include "short_copy.h"
#include "unit_table.h"

namespace recio {

// The line is built in the buffer's own storage, or, for list-directed
// output, in place at the end of the unit's output buffer: there the line
// needs no copy when it ends, and a copy of text just written (a number's
// digits, stored a word at a time at overlapping places) stalls the processor
// until those stores are done.
struct LineBuffer {
    char* data;  // own, or the place in the unit's output buffer
    std::size_t len, cap;
    char* own;
    std::size_t own_cap;
    Unit* in_place;  // the unit whose output buffer holds the line, or null
};
// One per process: statements run one at a time. Its own storage is never
// freed, so that it is ready again at the next statement.
extern LineBuffer line_buffer;

// Room a line built in place may take; the unit's buffer must hold it with
// the line end, or the line is built in own storage.
constexpr std::size_t kInPlaceRoom = 512;

// Starts an empty line in own storage, as every statement but a
// list-directed write expects.
inline void line_use_own() {
    LineBuffer& b = line_buffer;
    b.data = b.own;
    b.cap = b.own_cap;
    b.in_place = nullptr;
    b.len = 0;
}

// Starts an empty line, in place at the end of the unit's output buffer when
// that has the room, else in own storage.
//
// The rule of a line built in place: from line_start_in_place to
// line_finish, nothing but line_end may change the unit's output buffer. No
// flush_unit and no emit_line on that unit, which would write out or write
// over the bytes past out_len that the line is made of; a line that outgrows
// its room moves to own storage first (line_grow). The list-directed
// statement (write_list.cc) keeps to it: between the two it only appends
// items to the line. The signal handlers write out only the whole lines
// below out_len (run_state.h), never a line being built. The test builds
// check the rule (flush_unit and emit_line assert it).
inline void line_start_in_place(Unit& u) {
    LineBuffer& b = line_buffer;
    if (u.out_buf == nullptr || kOutBufSize - u.out_len < kInPlaceRoom) {
        line_use_own();
        return;
    }
    b.data = u.out_buf + u.out_len;
    b.cap = kInPlaceRoom - 2;  // the line end follows
    b.in_place = &u;
    b.len = 0;
}


// Makes room for n more characters; exhausted memory ends the run (113,
// "malloc failure").
char* line_grow(std::size_t n);

// Room for n more characters at line_buffer.data + line_buffer.len (a
// buffer, even for n = 0).
inline char* line_reserve(std::size_t n) {
    if (line_buffer.cap - line_buffer.len <= n) [[unlikely]] return line_grow(n);
    return line_buffer.data + line_buffer.len;
}

inline void line_append(const char* s, std::size_t n) {
    copy_bytes(line_reserve(n), s, n);
    line_buffer.len += n;
}

// Ends the current line on the unit and starts an empty one (in place again
// where the line was in place).
inline void line_end(Unit& u) {
    if (line_buffer.in_place != nullptr) {
        end_line_in_place(u, line_buffer.len);
        line_start_in_place(u);
        return;
    }
    emit_line(u, line_buffer.data, line_buffer.len);
    line_buffer.len = 0;
}

// Ends a list-directed statement: its last line goes to the unit, and the
// buffer returns to own storage, as the next statement expects.
inline void line_finish(Unit& u) {
    if (line_buffer.in_place != nullptr) {
        end_line_in_place(u, line_buffer.len);
    } else {
        emit_line(u, line_buffer.data, line_buffer.len);
    }
    line_use_own();
}

}  // namespace recio
