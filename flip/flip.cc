#include "flip.h"

#include "scan.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace {

// One output line being built: grows as needed, keeps its storage when
// cleared for the next line.
struct Line {
    std::unique_ptr<char[]> data;
    size_t size = 0;
    size_t capacity = 0;

    void grow(size_t more) {
        size_t wanted = std::max(size + more, capacity * 2);
        wanted = std::max<size_t>(wanted, 4096);
        std::unique_ptr<char[]> bigger(new char[wanted]);
        if (size) std::memcpy(bigger.get(), data.get(), size);
        data = std::move(bigger);
        capacity = wanted;
    }
    void put(const char* p, size_t n) {
        if (capacity - size < n) grow(n);
        char* d = data.get() + size;
        size += n;
        // Most cells are a few bytes: fixed-size copies that overlap where
        // needed are cheaper than a library call per cell.
        if (n >= 8 && n <= 16) {
            std::memcpy(d, p, 8);
            std::memcpy(d + n - 8, p + n - 8, 8);
        } else if (n >= 4 && n < 8) {
            std::memcpy(d, p, 4);
            std::memcpy(d + n - 4, p + n - 4, 4);
        } else if (n < 4) {
            for (size_t i = 0; i < n; ++i) d[i] = p[i];
        } else {
            std::memcpy(d, p, n);
        }
    }
    void put(char ch) {
        if (size == capacity) grow(1);
        data[size++] = ch;
    }
};

// The cell as quote_field gives it, without building a string.
void put_field(Line& out, std::string_view text) {
    if (!scan::contains_either(text.data(), text.data() + text.size(), '"', ',')) {
        out.put(text.data(), text.size());
        return;
    }
    out.put('"');
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '"') {
            out.put(text.data() + start, i + 1 - start);  // up to and with the quote, then it again
            start = i;
        }
    }
    out.put(text.data() + start, text.size() - start);
    out.put('"');
}

bool write_all(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t k = write(fd, p, n);
        if (k < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += k;
        n -= static_cast<size_t>(k);
    }
    return true;
}

}  // namespace

std::string flipped_name(std::string_view input_name) {
    if (input_name.size() < 4) return {};
    std::string_view extension = input_name.substr(input_name.size() - 4);
    std::string lower(extension);
    for (char& ch : lower)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    if (lower != ".csv") return {};
    std::string name(input_name.substr(0, input_name.size() - 4));
    name += "-flipped";
    name += extension;
    return name;
}

bool write_flipped(const TextTable& table, int fd) {
    const int32_t rows = table.rows;
    const int32_t columns = table.columns;
    // Neighbouring cells of a row lie together in memory, so a few output
    // lines are built side by side, each row visited once for all of them.
    // Their number is kept so that the lines held at once stay near 16 MB.
    constexpr uint64_t held_bytes = uint64_t{16} << 20;
    constexpr int32_t max_group = 8;
    const uint64_t line_estimate = columns > 0 ? table.text_size / static_cast<uint64_t>(columns) + 1 : 1;
    const int32_t group =
        static_cast<int32_t>(std::clamp<uint64_t>(held_bytes / line_estimate, 1, max_group));
    Line lines[max_group];

    // The places of the cells some rows ahead are fetched early, and their
    // texts a little later, so the memory reads overlap instead of waiting.
    constexpr int32_t ahead = 16;
    bool ok = true;
    for (int32_t first = 1; first <= columns; first += group) {
        const int32_t count = std::min(group, columns - first + 1);
        for (int32_t j = 1; j <= rows; ++j) {
            if (rows - j >= 2 * ahead) {
                const size_t far = static_cast<size_t>(j + 2 * ahead);
                const uint64_t row_first = table.row_field[far];
                if (static_cast<uint64_t>(first) <= table.row_field[far + 1] - row_first)
                    __builtin_prefetch(&table.field_end[row_first + static_cast<uint64_t>(first) - 1]);
            }
            if (rows - j >= ahead) __builtin_prefetch(table.cell(first, j + ahead).data());

            // Cells first .. first + count - 1 of row j, read straight from
            // the table: each cell's text ends where the next one begins.
            const uint64_t row_first = table.row_field[static_cast<size_t>(j)];
            const uint64_t fields = table.row_field[static_cast<size_t>(j) + 1] - row_first;
            const char* row_text = table.text.get() + table.row_text[static_cast<size_t>(j)];
            const uint32_t* ends = table.field_end.get() + row_first;  // ends[c - 1] for cell c
            const char separator = j < rows ? ',' : '\r';
            uint64_t c = static_cast<uint64_t>(first);
            uint32_t begin = (c > 1 && c - 1 <= fields) ? ends[c - 2] : 0;
            for (int32_t k = 0; k < count; ++k, ++c) {
                if (c <= fields) {
                    const uint32_t end = ends[c - 1];
                    put_field(lines[k], std::string_view(row_text + begin, end - begin));
                    begin = end;
                }
                lines[k].put(separator);
            }
        }
        for (int32_t k = 0; k < count; ++k) {
            lines[k].put('\n');
            ok = ok && write_all(fd, lines[k].data.get(), lines[k].size);
            lines[k].size = 0;
        }
    }
    return ok;
}
