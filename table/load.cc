#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "fields.h"
#include "table.h"
#include "table_cells.h"

namespace {

// One line of the text: [begin, end) without its line end. Returns where the
// next line starts. A CR right before the LF belongs to the line end.
char* next_line(char* p, char* text_end, char*& line_end) {
    char* lf = static_cast<char*>(std::memchr(p, '\n', static_cast<size_t>(text_end - p)));
    if (!lf) {
        line_end = text_end;
        return text_end;
    }
    line_end = (lf > p && lf[-1] == '\r') ? lf - 1 : lf;
    return lf + 1;
}

[[noreturn]] void fail_too_large() {
    print_line("File too large to load as a table");
    std::exit(1);
}

// The whole file from its start, however it grows while being read. For a
// regular file the buffer is sized once from its length.
void read_whole_file(FileHandle& handle, TextTable& table) {
    off_t file_end = lseek(handle.fd, 0, SEEK_END);
    if (file_end >= 0) lseek(handle.fd, 0, SEEK_SET);  // a pipe is read from where it stands
    size_t capacity = file_end > 0 ? static_cast<size_t>(file_end) + 1 : 65536;
    std::unique_ptr<char[]> buffer(new char[capacity]);
    size_t size = 0;
    for (;;) {
        if (size == capacity) {
            if (capacity > std::numeric_limits<size_t>::max() / 2) fail_out_of_memory();
            std::unique_ptr<char[]> grown(new char[capacity * 2]);
            std::memcpy(grown.get(), buffer.get(), size);
            buffer = std::move(grown);
            capacity *= 2;
        }
        ssize_t k = read(handle.fd, buffer.get() + size, capacity - size);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) break;  // end of file; a read error ends the file as well
        size += static_cast<size_t>(k);
    }
    table.text = std::move(buffer);
    table.text_size = size;
}

}  // namespace

TableSize measure_csv(std::string_view text) {
    // The measuring pass only reads; split_field writes only when decoding.
    char* p = const_cast<char*>(text.data());
    char* text_end = p + text.size();
    uint64_t rows = 0, fields = 0, columns = 0;
    while (p < text_end) {
        ++rows;
        char* line_end;
        char* next = next_line(p, text_end, line_end);
        uint64_t count = 0;
        size_t length;
        while (p < line_end) {
            p = split_field(p, line_end, false, length);
            ++count;
        }
        if (count > columns) columns = count;
        fields += count;
        p = next;
    }
    constexpr uint64_t limit = std::numeric_limits<int32_t>::max() - 1;  // rows + 1 must still fit
    if (rows > limit || columns > limit) fail_too_large();
    return TableSize{static_cast<int32_t>(columns), static_cast<int32_t>(rows), fields};
}

void fill_table(TextTable& table, const TableSize& size) {
    table.columns = size.columns;
    table.rows = size.rows;
    table.row_start.assign(static_cast<size_t>(size.rows) + 2, 0);
    table.fields.clear();
    table.fields.reserve(size.fields);
    table.long_fields.clear();
    char* base = table.text.get();
    char* p = base;
    char* text_end = base + table.text_size;
    int32_t r = 1;
    while (p < text_end && r <= size.rows) {
        char* line_end;
        char* next = next_line(p, text_end, line_end);
        while (p < line_end) {
            size_t length;
            char* start = p;
            p = split_field(p, line_end, true, length);
            uint64_t offset = static_cast<uint64_t>(start - base);
            if (length < long_marker && offset <= max_packed_offset) {
                table.fields.push_back(offset << length_bits | length);
            } else {
                table.fields.push_back(uint64_t{table.long_fields.size()} << length_bits | long_marker);
                table.long_fields.emplace_back(offset, length);
            }
        }
        table.row_start[static_cast<size_t>(r) + 1] = table.fields.size();
        p = next;
        ++r;
    }
    for (; r <= size.rows; ++r) table.row_start[static_cast<size_t>(r) + 1] = table.fields.size();
}

TextTable load_table(FileHandle& handle) {
    TextTable table;
    read_whole_file(handle, table);
    TableSize size = measure_csv(std::string_view(table.text.get(), table.text_size));
    fill_table(table, size);
    return table;
}

std::string_view TextTable::cell(int32_t c, int32_t r) const {
    if (r < 1 || r > rows || c < 1) return {};
    uint64_t first = row_start[static_cast<size_t>(r)];
    uint64_t past = row_start[static_cast<size_t>(r) + 1];
    if (static_cast<uint64_t>(c) > past - first) return {};
    uint64_t packed = fields[first + static_cast<uint64_t>(c) - 1];
    uint64_t length = packed & long_marker;
    uint64_t offset = packed >> length_bits;
    if (length == long_marker) {
        const auto& [long_offset, long_length] = long_fields[offset];
        return std::string_view(text.get() + long_offset, long_length);
    }
    return std::string_view(text.get() + offset, length);
}
