#include <unistd.h>

#include <cerrno>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "fields.h"
#include "table.h"

namespace {

[[noreturn]] void fail_too_large() {
    print_line("File too large to load as a table");
    std::exit(1);
}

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

// Between one quoted field and the next, every comma ends exactly one
// unquoted field, so such runs are handled a word at a time instead of field
// by field. A double quote starts a quoted field only at the start of the
// line or right after a comma.

// The first double quote after p that follows a comma, or end; *p is no
// double quote.
char* next_quoted_field(char* p, char* end) {
    char* quote = p;
    for (;;) {
        quote = const_cast<char*>(scan::find(quote, end, '"'));
        if (quote == end || quote[-1] == ',') return quote;  // quote > p, as *p is no quote
        ++quote;
    }
}

// The number of fields split_field takes from the line [p, end).
uint64_t count_fields(char* p, char* end) {
    uint64_t fields = 0;
    while (p < end) {
        if (*p == '"') {
            size_t length;
            p = split_field(p, end, nullptr, length);
            ++fields;
            continue;
        }
        char* quoted = next_quoted_field(p, end);
        fields += scan::count(p, quoted, ',');
        if (quoted == end && end[-1] != ',') ++fields;  // the last field has no comma after it
        p = quoted;
    }
    return fields;
}

// Where fill_table puts the fields: their texts packed from out on, and
// their ends in the table.
struct FieldSink {
    TextTable& table;
    char* out;       // where the next field's text goes; never past what is still to be read
    uint64_t k;      // fields stored so far
    uint64_t limit;  // fields measured

    // The field whose text was just written from start up to out.
    void store(const char* start) {
        if (k == limit) std::abort();  // the text changed between the passes
        const char* base = table.text.get();
        const uint64_t block = k >> TextTable::block_bits;
        if ((k & TextTable::block_mask) == 0) table.field_base[block] = static_cast<uint64_t>(start - base);
        const uint64_t end = static_cast<uint64_t>(out - base) - table.field_base[block];
        if (end > std::numeric_limits<uint32_t>::max()) fail_too_large();
        table.field_end[k++] = static_cast<uint32_t>(end);
    }
    // The unquoted field [begin, end).
    void take(const char* begin, const char* end) {
        const size_t length = static_cast<size_t>(end - begin);
        char* start = out;
        scan::move_short(out, begin, length);  // out never passes begin: only bytes already read are written
        out += length;
        store(start);
    }
};

void fill_line(char* p, char* end, FieldSink& sink) {
    while (p < end) {
        if (*p == '"') {
            size_t length;
            char* start = sink.out;
            p = split_field(p, end, start, length);
            sink.out += length;
            sink.store(start);
            continue;
        }
        char* quoted = next_quoted_field(p, end);
        const char* field = p;  // start of the field not yet taken
        char* q = p;
        if constexpr (std::endian::native == std::endian::little) {
            for (; quoted - q >= 8; q += 8) {
                for (uint64_t m = scan::exact_matches(scan::load8(q), ','); m != 0; m &= m - 1) {
                    const char* comma = q + scan::first_mark(m);
                    sink.take(field, comma);
                    field = comma + 1;
                }
            }
        }
        for (; q < quoted; ++q) {
            if (*q == ',') {
                sink.take(field, q);
                field = q + 1;
            }
        }
        if (quoted == end && field < end) sink.take(field, end);  // the last field has no comma after it
        p = quoted;
    }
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
        const uint64_t count = count_fields(p, line_end);
        if (count > columns) columns = count;
        fields += count;
        p = next;
    }
    constexpr uint64_t limit = std::numeric_limits<int32_t>::max() - 1;  // rows + 1 must still fit
    if (rows > limit || columns > limit) fail_too_large();
    return TableSize{static_cast<int32_t>(columns), static_cast<int32_t>(rows), fields};
}

namespace {

// Row r's first field number, set for r = 0, 1, 2, ... in turn.
void set_first_field(TextTable& table, size_t r, uint64_t field) {
    const size_t block = r >> TextTable::block_bits;
    if ((r & TextTable::block_mask) == 0) table.row_base[block] = field;
    const uint64_t offset = field - table.row_base[block];
    if (offset > std::numeric_limits<uint32_t>::max()) fail_too_large();
    table.row_offset[r] = static_cast<uint32_t>(offset);
}

}  // namespace

void fill_table(TextTable& table, const TableSize& size) {
    table.columns = size.columns;
    table.rows = size.rows;
    const size_t row_count = static_cast<size_t>(size.rows) + 2;  // rows 0 to rows + 1
    table.row_base = big_array<uint64_t>((row_count >> TextTable::block_bits) + 1);
    table.row_offset = big_array<uint32_t>(row_count);
    table.field_base = big_array<uint64_t>((size.fields >> TextTable::block_bits) + 1);
    table.field_end = big_array<uint32_t>(size.fields);
    set_first_field(table, 0, 0);
    set_first_field(table, 1, 0);
    char* base = table.text.get();
    char* p = base;
    char* text_end = base + table.text_size;
    FieldSink sink{table, base, 0, size.fields};
    int32_t r = 1;
    for (; p < text_end && r <= size.rows; ++r) {
        char* line_end;
        char* next = next_line(p, text_end, line_end);
        fill_line(p, line_end, sink);
        set_first_field(table, static_cast<size_t>(r) + 1, sink.k);
        p = next;
    }
    for (; r <= size.rows; ++r) set_first_field(table, static_cast<size_t>(r) + 1, sink.k);  // rows not in the text stay empty
    // The texts take less room than the file did (separators and quotes are
    // gone): the pages after them go back to the system.
    sys::release_pages(sink.out, text_end);
    table.text_size = static_cast<size_t>(sink.out - base);
}

TextTable load_table(FileHandle& handle) {
    TextTable table;
    read_whole_file(handle, table);
    TableSize size = measure_csv(std::string_view(table.text.get(), table.text_size));
    fill_table(table, size);
    return table;
}
