#include <bit>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "fields.h"
#include "load.h"

namespace {

// Where fill_table puts the fields: their texts packed from out on, and
// their ends in the table.
struct FieldSink {
    TextTable& table;
    char* out;       // where the next field's text goes; never past what is still to be read
    uint64_t k;      // fields stored so far
    uint64_t limit;  // fields measured
    const char* readable_end;  // the end of the text's memory
    // Set when a field's text ends beyond what 32 bits reach from its
    // block's base. The table is then given up; the pass stops before the
    // next bad quote could be counted (see fill_line).
    bool too_large = false;

    // The field whose text was just written from start up to out.
    void store(const char* start) {
        // Both passes run over the same text in memory, so they find the same
        // fields: more fields than measured cannot happen.
        if (k == limit) std::abort();
        const char* base = table.text.get();
        const uint64_t block = k >> TextTable::block_bits;
        if ((k & TextTable::block_mask) == 0) table.field_base[block] = static_cast<uint64_t>(start - base);
        const uint64_t end = static_cast<uint64_t>(out - base) - table.field_base[block];
        if (end > std::numeric_limits<uint32_t>::max()) too_large = true;
        table.field_end[k++] = static_cast<uint32_t>(end);
    }
    // The unquoted field [begin, end).
    void take(const char* begin, const char* end) {
        const size_t length = static_cast<size_t>(end - begin);
        char* start = out;
        if (length <= 16 && begin - out >= 16 && readable_end - begin >= 16) {
            // A short field moved as 16 bytes in one go, whatever its
            // length: the bytes past it land before begin, on bytes already
            // read, and are written over by the fields that follow.
            char bytes[16];
            std::memcpy(bytes, begin, 16);
            std::memcpy(out, bytes, 16);
        } else {
            scan::move_short(out, begin, length);  // out never passes begin: only bytes already read are written
        }
        out += length;
        store(start);
    }
};

// Stores the fields of the line [p, end). Stops after a quoted field that
// did not fit, so that warnings holds exactly those met up to the field
// where the table was given up (unquoted fields meet none).
void fill_line(char* p, char* end, FieldSink& sink, WarningList& warnings) {
    while (p < end) {
        if (*p == '"') {
            size_t length;
            char* start = sink.out;
            p = split_quoted_field(p, end, start, length, warnings);
            sink.out += length;
            sink.store(start);
            if (sink.too_large) return;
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
        if (sink.too_large) return;
        p = quoted;
    }
}

// Row r's first field number, set for r = 0, 1, 2, ... in turn. False when
// it lies beyond what 32 bits reach from its block's base.
bool set_first_field(TextTable& table, size_t r, uint64_t field) {
    const size_t block = r >> TextTable::block_bits;
    if ((r & TextTable::block_mask) == 0) table.row_base[block] = field;
    const uint64_t offset = field - table.row_base[block];
    if (offset > std::numeric_limits<uint32_t>::max()) return false;
    table.row_offset[r] = static_cast<uint32_t>(offset);
    return true;
}

}  // namespace

LoadStatus fill_table(TextTable& table, const TableSize& size, WarningList& warnings) {
    table.columns = size.columns;
    table.rows = size.rows;
    const size_t row_count = static_cast<size_t>(size.rows) + 2;  // rows 0 to rows + 1
    table.row_base = sys::big_array<uint64_t>((row_count >> TextTable::block_bits) + 1);
    table.row_offset = sys::big_array<uint32_t>(row_count);
    table.field_base = sys::big_array<uint64_t>((size.fields >> TextTable::block_bits) + 1);
    table.field_end = sys::big_array<uint32_t>(size.fields);
    if (!table.row_base || !table.row_offset || !table.field_base || !table.field_end)
        return LoadStatus::out_of_memory;
    set_first_field(table, 0, 0);
    set_first_field(table, 1, 0);
    char* base = table.text.get();
    char* p = base;
    char* text_end = base + table.text_size;
    FieldSink sink{table, base, 0, size.fields, base + table.text.get_deleter().bytes};
    int32_t r = 1;
    for (; p < text_end && r <= size.rows; ++r) {
        char* line_end;
        char* next = next_line(p, text_end, line_end);
        fill_line(p, line_end, sink, warnings);
        if (sink.too_large || !set_first_field(table, static_cast<size_t>(r) + 1, sink.k))
            return LoadStatus::too_large;
        if (warnings.out_of_memory) return LoadStatus::out_of_memory;
        p = next;
    }
    // Rows not in the text stay empty (none when the text is the one measured).
    for (; r <= size.rows; ++r)
        if (!set_first_field(table, static_cast<size_t>(r) + 1, sink.k)) return LoadStatus::too_large;
    // The texts take less room than the file did (separators and quotes are
    // gone): the pages after them go back to the system.
    sys::release_pages(sink.out, text_end);
    table.text_size = static_cast<size_t>(sink.out - base);
    return LoadStatus::ok;
}
