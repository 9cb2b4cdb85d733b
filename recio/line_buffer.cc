/*
 * Gives the shared line buffer room for n more bytes and returns where they go; callers advance
 * len themselves.
 */
#include "line_buffer.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "memory.h"
#include "units.h"

namespace recio {

LineBuffer line_buffer;

char* line_grow(std::size_t n) {
    LineBuffer& b = line_buffer;
    // A line too long to stay in place moves to own storage.
    const char* in_place_text = nullptr;
    // In-place text is copied into own storage only at the end, after any reallocation, so the
    // line's len bytes survive.
    if (b.in_place != nullptr) {
        in_place_text = b.data;
        b.data = b.own;
        b.cap = b.own_cap;
        b.in_place = nullptr;
    }
    if (b.cap < b.len || b.cap - b.len < n || !b.data) {
        // Starts at 256 and doubles until n more fit: len 300, n 10 gives 512.
        std::size_t cap = b.cap < 256 ? 256 : b.cap;
        while (cap < b.len || cap - b.len < n) {
            if (cap > SIZE_MAX / 2) io_fatal(113, "malloc failure");
            cap *= 2;
        }
        char* p = static_cast<char*>(sys::reallocate(b.own, cap));
        if (!p) io_fatal(113, "malloc failure");
        b.own = b.data = p;
        b.own_cap = b.cap = cap;
    }
    if (in_place_text != nullptr) std::memcpy(b.data, in_place_text, b.len);
    return b.data + b.len;
}

}  // namespace recio
