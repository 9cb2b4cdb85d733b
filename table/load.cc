#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "fields.h"
#include "table.h"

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
    BigArray<char> buffer = big_array<char>(capacity);
    size_t size = 0;
    for (;;) {
        if (size == capacity) {
            if (capacity > std::numeric_limits<size_t>::max() / 2) fail_out_of_memory();
            BigArray<char> grown = big_array<char>(capacity * 2);
            std::memcpy(grown.get(), buffer.get(), size);
            buffer = std::move(grown);
            capacity *= 2;
        }
        ssize_t k = read(handle.fd, buffer.get() + size, capacity - size);
        if (k == 0) break;
        if (k < 0) {
            if (errno == EINTR) continue;
            // Going on with part of the file would pass off a cut table as whole.
            print_line("Failed to read file: " + handle.name);
            std::exit(1);
        }
        size += static_cast<size_t>(k);
    }
    table.text = std::move(buffer);
    table.text_size = size;
}

}  // namespace

TableSize measure_csv(std::string_view text) {
    // The measuring pass only reads: split_field writes nothing without out.
    char* p = const_cast<char*>(text.data());
    char* text_end = p + text.size();
    uint64_t rows = 0, fields = 0, columns = 0;
    while (p < text_end) {
        ++rows;
        char* line_end;
        char* next = next_line(p, text_end, line_end);
        // A row's cell texts are placed by 32-bit offsets within the row.
        if (static_cast<uint64_t>(line_end - p) > std::numeric_limits<uint32_t>::max()) fail_too_large();
        uint64_t count = 0;
        size_t length;
        while (p < line_end) {
            p = split_field(p, line_end, nullptr, length);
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
    const size_t row_count = static_cast<size_t>(size.rows) + 2;
    table.row_field = big_array<uint64_t>(row_count);
    table.row_text = big_array<uint64_t>(row_count);
    table.field_end = big_array<uint32_t>(size.fields);
    table.row_field[0] = table.row_field[1] = 0;
    table.row_text[0] = 0;
    uint64_t k = 0;  // fields stored so far
    char* base = table.text.get();
    char* p = base;
    char* text_end = base + table.text_size;
    char* out = base;  // where the next cell's text goes; never past p
    int32_t r = 1;
    for (; p < text_end && r <= size.rows; ++r) {
        char* line_end;
        char* next = next_line(p, text_end, line_end);
        char* row_out = out;
        table.row_text[static_cast<size_t>(r)] = static_cast<uint64_t>(row_out - base);
        while (p < line_end) {
            size_t length;
            p = split_field(p, line_end, out, length);
            out += length;
            if (k == size.fields) std::abort();  // the text changed between the passes
            table.field_end[k++] = static_cast<uint32_t>(out - row_out);
        }
        table.row_field[static_cast<size_t>(r) + 1] = k;
        p = next;
    }
    for (; r <= size.rows + 1; ++r) {  // rows the text no longer holds stay empty
        table.row_text[static_cast<size_t>(r)] = static_cast<uint64_t>(out - base);
        if (r <= size.rows) table.row_field[static_cast<size_t>(r) + 1] = k;
    }
    // The texts take less room than the file did (separators and quotes are
    // gone): the pages after them go back to the system.
    release_pages(out, text_end);
    table.text_size = static_cast<size_t>(out - base);
}

TextTable load_table(FileHandle& handle) {
    TextTable table;
    read_whole_file(handle, table);
    TableSize size = measure_csv(std::string_view(table.text.get(), table.text_size));
    fill_table(table, size);
    return table;
}
