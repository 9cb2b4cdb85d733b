#include "flip.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "memory.h"
#include "scan.h"
#include "text.h"
#include "write_all.h"

namespace {

// One output line being built: grows as needed, keeps its storage when
// cleared for the next line.
struct Line {
    sys::BigArray<char> data;
    size_t size = 0;
    size_t capacity = 0;

    // Where the next n bytes go; null when the line cannot grow that far.
    char* room(size_t n) {
        if (capacity - size < n) {
            size_t wanted = std::max({size + n, capacity * 2, size_t{1} << 16});
            sys::BigArray<char> bigger = sys::big_array<char>(wanted);
            if (!bigger) return nullptr;
            if (size) std::memcpy(bigger.get(), data.get(), size);
            data = std::move(bigger);
            capacity = wanted;
        }
        return data.get() + size;
    }
    // Appends one byte; false when there is no room for it.
    bool put(char ch) {
        char* d = room(1);
        if (!d) return false;
        *d = ch;
        ++size;
        return true;
    }
};

// Appends the cell as quote_field gives it, then the separator. The bytes
// from text up to readable_end may be read: a short cell is then checked and
// copied as one word (the line keeps 8 bytes of room beyond what it needs).
// False when the line cannot grow.
bool put_cell(Line& out, const char* text, size_t n, const char* readable_end, char separator) {
    char* d = out.room(2 * n + 11);  // the quoted worst case, and the word's slack
    if (!d) return false;
    if (n <= 8 && readable_end - text >= 8) {
        const uint64_t w = scan::load8(text);
        const uint64_t marks = scan::matches(w, '"') | scan::matches(w, ',');
        if ((marks & scan::first_bytes(n)) == 0) {
            std::memcpy(d, &w, 8);
            d[n] = separator;
            out.size += n + 1;
            return true;
        }
    } else if (!scan::contains_either(text, text + n, '"', ',')) {
        std::memcpy(d, text, n);
        d[n] = separator;
        out.size += n + 1;
        return true;
    }
    char* q = d;
    *q++ = '"';
    for (size_t i = 0; i < n; ++i) {
        if (text[i] == '"') *q++ = '"';
        *q++ = text[i];
    }
    *q++ = '"';
    *q++ = separator;
    out.size += static_cast<size_t>(q - d);
    return true;
}

bool write_all(int fd, const char* p, size_t n) { return sys::write_all(fd, p, n) == 0; }

}  // namespace

std::string flipped_name(std::string_view input_name) {
    if (!sys::has_csv_ending(input_name)) return {};
    std::string_view extension = input_name.substr(input_name.size() - 4);
    std::string name(input_name.substr(0, input_name.size() - 4));
    name += "-flipped";
    name += extension;
    return name;
}

FlipResult write_flipped(const TextTable& table, int fd) {
    const int32_t rows = table.rows;
    const int32_t columns = table.columns;
    // Neighbouring cells of a row lie together in memory, so a few output
    // lines are built side by side, each row visited once for all of them.
    // The first line of a group goes out as it grows; the others wait for
    // it, so their number is kept such that they hold about 24 MB together.
    // The first line's buffer also gathers finished lines for writing.
    constexpr uint64_t held_bytes = uint64_t{24} << 20;
    constexpr size_t flush_bytes = size_t{1} << 20;
    constexpr int32_t max_group = 16;
    const uint64_t line_estimate = columns > 0 ? table.text_size / static_cast<uint64_t>(columns) + 1 : 1;
    const int32_t group = static_cast<int32_t>(std::clamp<uint64_t>(held_bytes / line_estimate + 1, 1, max_group));
    Line lines[max_group];
    if (!lines[0].room(flush_bytes + flush_bytes / 4)) return FlipResult::out_of_memory;
    for (int32_t k = 1; k < group; ++k)
        if (!lines[k].room(std::min(line_estimate + line_estimate / 4 + static_cast<uint64_t>(rows), held_bytes)))
            return FlipResult::out_of_memory;
    const char* readable_end = table.text.get() + table.text_size;

    // The places of the cells some rows ahead are fetched early, and their
    // texts a little later, so the memory reads overlap instead of waiting.
    // When memory runs out, writing stops at once: nothing more reaches the
    // file.
    constexpr int32_t ahead = 16;
    bool ok = true;
    for (int32_t first = 1; first <= columns; first += group) {
        const int32_t count = std::min(group, columns - first + 1);
        for (int32_t j = 1; j <= rows; ++j) {
            if (rows - j >= 2 * ahead) {
                const int32_t far = j + 2 * ahead;
                const uint64_t far_first = table.first_field(far);
                if (static_cast<uint64_t>(first) <= table.first_field(far + 1) - far_first)
                    __builtin_prefetch(&table.field_end[far_first + static_cast<uint64_t>(first) - 1]);
            }
            if (rows - j >= ahead) __builtin_prefetch(table.cell(first, j + ahead).data());

            // Cells first .. first + count - 1 of row j.
            const uint64_t row_first = table.first_field(j);
            const uint64_t fields = table.first_field(j + 1) - row_first;
            const char separator = j < rows ? ',' : '\r';
            uint64_t c = static_cast<uint64_t>(first);
            for (int32_t k = 0; k < count; ++k, ++c) {
                bool stored;
                if (c <= fields) {
                    const std::string_view text = table.field_text(row_first + c - 1);
                    stored = put_cell(lines[k], text.data(), text.size(), readable_end, separator);
                } else {
                    stored = lines[k].put(separator);  // a cell past the row's end is empty
                }
                if (!stored) return FlipResult::out_of_memory;
            }
            if (lines[0].size >= flush_bytes) {
                ok = ok && write_all(fd, lines[0].data.get(), lines[0].size);
                lines[0].size = 0;
            }
        }
        // The group's lines in order. The first one doubles as the output
        // buffer: short lines are gathered there, so that a table of few
        // rows, whose lines are tiny, still goes out in large writes.
        if (!lines[0].put('\n')) return FlipResult::out_of_memory;
        for (int32_t k = 1; k < count; ++k) {
            if (!lines[k].put('\n')) return FlipResult::out_of_memory;
            const bool direct = lines[k].size >= flush_bytes;
            if (direct || lines[0].capacity - lines[0].size < lines[k].size) {
                ok = ok && write_all(fd, lines[0].data.get(), lines[0].size);
                lines[0].size = 0;
            }
            if (direct) {
                ok = ok && write_all(fd, lines[k].data.get(), lines[k].size);
            } else {
                char* d = lines[0].room(lines[k].size);
                if (!d) return FlipResult::out_of_memory;
                std::memcpy(d, lines[k].data.get(), lines[k].size);
                lines[0].size += lines[k].size;
            }
            lines[k].size = 0;
        }
        if (lines[0].size >= flush_bytes) {
            ok = ok && write_all(fd, lines[0].data.get(), lines[0].size);
            lines[0].size = 0;
        }
    }
    ok = ok && write_all(fd, lines[0].data.get(), lines[0].size);
    return ok ? FlipResult::written : FlipResult::write_failed;
}
