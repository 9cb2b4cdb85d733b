#include "line_buffer.h"

#include <cstdint>
#include <cstdlib>

#include "units.h"

namespace recio {

LineBuffer line_buffer;

char* line_grow(std::size_t n) {
    LineBuffer& b = line_buffer;
    if (b.cap - b.len < n || !b.data) {
        std::size_t cap = b.cap < 256 ? 256 : b.cap;
        while (cap - b.len < n) {
            if (cap > SIZE_MAX / 2) io_fatal(113, "malloc failure");
            cap *= 2;
        }
        char* p = static_cast<char*>(std::realloc(b.data, cap));
        if (!p) io_fatal(113, "malloc failure");
        b.data = p;
        b.cap = cap;
    }
    return b.data + b.len;
}

}  // namespace recio
