// The line a write statement builds, without a size limit, and its end on a
// unit. Shared by the list-directed and the formatted writer.
#pragma once

#include <cstddef>

#include "short_copy.h"
#include "unit_table.h"

namespace recio {

struct LineBuffer {
    char* data;
    std::size_t len, cap;
};
// One per process: statements run one at a time. Never freed, so that it is
// ready again at the next statement.
extern LineBuffer line_buffer;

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

// Ends the current line on the unit and starts an empty one.
inline void line_end(Unit& u) {
    emit_line(u, line_buffer.data, line_buffer.len);
    line_buffer.len = 0;
}

}  // namespace recio
