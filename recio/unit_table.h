// Inside the units stage: the unit table and the statement state shared by
// the reader, the writers and the run end, and the byte-level operations the
// statements are built on. The table and the state are plain data, zero at
// load time, so they are usable before any constructor runs and from the
// signal handlers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "units.h"

namespace recio {

constexpr int kUnitCount = 100;
constexpr std::size_t kInBufSize = 1 << 16;   // bytes read from a file at a time
constexpr std::size_t kOutBufSize = 1 << 16;  // lines gathered before a file write

struct Unit {
    bool connected;
    int fd;
    char* name;           // null for the standard streams
    bool can_read, can_write;
    bool last_was_write;
    bool at_end;
    bool seekable;        // a regular file, which is cut on close after writing
    bool output;          // opened as an output: emptied at its open
    // Input: in_buf[0] keeps the byte before in_buf[1] so that one character
    // can always be pushed back; the data of the last read is [in_pos, in_end).
    char* in_buf;
    char* in_pos;
    char* in_end;
    bool in_eof;  // the file gave no more bytes
    // Output: complete lines with their line ends, not yet written.
    char* out_buf;
    std::size_t out_len;
};

extern Unit unit_table[kUnitCount];

// What the fatal report shows about the latest statement.
struct StatementState {
    int current_unit;        // -1: none yet
    int format_kind;         // 0 none, 1 list io, 2 a format text
    char* format_text;       // copy of the latest format text
    std::size_t format_len, format_cap;
    bool reading, sequential, formatted, external;
};

extern StatementState statement_state;

// Makes sure the table and the handlers are in place (idempotent).
void ensure_setup();
// The table and the handlers are in place.
extern bool setup_done;

// Nothing read ahead, and the end of the file not yet met.
inline void empty_read_buffer(Unit& u) {
    u.in_pos = u.in_end = u.in_buf ? u.in_buf + 1 : nullptr;
    u.in_eof = false;
}

// Statement starts: the unit checks, the reading/writing switch of the file,
// and the statement words of the fatal report.
Unit& start_reading(int32_t unit);
Unit& start_writing_in_full(int32_t unit, std::string_view context);
inline Unit& start_writing(int32_t number, std::string_view context, bool list_directed) {
    StatementState& st = statement_state;
    st.reading = false;
    st.formatted = true;
    st.external = true;
    if (!list_directed) st.sequential = true;
    // The common case, a connected unit that is being written and holds
    // nothing read ahead, inline, so that a statement of one short line costs
    // little more than its text.
    if (setup_done && number >= 0 && number < kUnitCount) [[likely]] {
        Unit& u = unit_table[number];
        if (u.connected && u.can_write && u.in_pos == u.in_end) [[likely]] {
            empty_read_buffer(u);
            u.last_was_write = true;
            return u;
        }
    }
    return start_writing_in_full(number, context);
}

// Reading: fills the unit's input buffer again; returns the number of bytes
// now at [in_pos, in_end), 0 at the end of the file. The byte before the old
// in_end is kept at in_buf[0].
std::size_t refill(Unit& u);

// Writing: one complete line, followed by the unit's line end.
void emit_line(Unit& u, const char* text, std::size_t len);
// The same for a line of len bytes already built at u.out_buf + u.out_len,
// with room for its line end.
inline void end_line_in_place(Unit& u, std::size_t len) {
    char* p = u.out_buf + u.out_len + len;
    if (u.name != nullptr) *p++ = '\r';  // files end lines with CR LF, the console with LF
    *p++ = '\n';
    u.out_len = static_cast<std::size_t>(p - u.out_buf);
}
// Writes out the unit's gathered lines; a failure ends the run through the
// fatal report.
void flush_unit(Unit& u);
// End of a write statement: console units are written out at once.
inline void finish_writing(Unit& u) {
    if (u.name == nullptr && u.out_len > 0) flush_unit(u);
}

}  // namespace recio
