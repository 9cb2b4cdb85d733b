// The line a write statement builds, without a size limit, and its end on a
// unit. Shared by the list-directed and the formatted writer.
#pragma once

#include <cstddef>

#include "unit_table.h"

namespace recio {

struct LineBuffer {
    char* data;
    std::size_t len, cap;
};
// One per process: statements run one at a time. Never freed, so that it is
// ready again at the next statement.
extern LineBuffer line_buffer;

// Room for n more characters at line_buffer.data + line_buffer.len; exhausted
// memory ends the run (113, "malloc failure").
char* line_reserve(std::size_t n);

inline void line_append(const char* s, std::size_t n) {
    char* p = line_reserve(n);
    for (std::size_t i = 0; i < n; ++i) p[i] = s[i];
    line_buffer.len += n;
}

// Ends the current line on the unit and starts an empty one.
inline void line_end(Unit& u) {
    emit_line(u, line_buffer.data, line_buffer.len);
    line_buffer.len = 0;
}

}  // namespace recio
