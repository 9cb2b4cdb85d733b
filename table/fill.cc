#include <bit>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "field_walk.h"
#include "load.h"
#include "byte_words.h"

namespace {

// Where fill_table puts the fields: their texts packed from out on, and
// their ends in the table. It is the visitor of the field walk
// (field_walk.h): each field's text is written as soon as the walk finds
// it, in place, over bytes the walk has passed.
struct FieldSink {
    TextTable& table;
    char* out;       // where the next field's text goes; never past what is still to be read
    uint64_t k;      // fields stored so far
    uint64_t limit;  // fields measured
    const char* readable_end;  // the end of the text's memory
    WarningList& warnings;
    // Set when a field's text ends beyond what 32 bits reach from its
    // block's base. The table is then given up; the walk stops after that
    // field, so that warnings holds exactly those met up to it.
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
    // The field whose text is [begin, end) as it stands.
    bool take(const char* begin, const char* end) {
        const size_t length = static_cast<size_t>(end - begin);
        char* start = out;
        if (length <= 16 && begin - out >= 16 && readable_end - begin >= 16) {
            // A short field moved as 16 bytes in one go, whatever its
            // length: the bytes past it land before begin, on bytes already
            // read, and are written over by the fields that follow.
            char chunk[16];
            std::memcpy(chunk, begin, 16);
            std::memcpy(out, chunk, 16);
        } else {
            bytes::move_short(out, begin, length);  // out never passes begin: only bytes already read are written
        }
        out += length;
        store(start);
        return !too_large;
    }
    // The field whose content is [p, end): every double quote in it starts
    // a pair, read as one double quote when doubled and kept whole (the
    // quote and the byte after it) when bad.
    bool take_pairs(const char* p, const char* end) {
        char* start = out;
        while (p < end) {
            const char* quote = static_cast<const char*>(std::memchr(p, '"', static_cast<size_t>(end - p)));
            const char* run_end = quote ? quote : end;
            bytes::move_short(out, p, static_cast<size_t>(run_end - p));
            out += run_end - p;
            if (!quote) break;
            const char next = quote[1];  // the pair's second byte, inside the content
            *out++ = '"';
            if (next != '"') *out++ = next;
            p = quote + 2;
        }
        store(start);
        return !too_large;
    }

    bool simple(const char* begin, const char* end, bool quoted, bool special) {
        if (!quoted) return take(begin, end);
        // In quotes, with nothing but doubled pairs inside.
        return special ? take_pairs(begin + 1, end - 1) : take(begin + 1, end - 1);
    }
    bool unquoted(const char* begin, const char* end, uint64_t) { return take(begin, end); }
    bool quoted(const QuotedField& field) {
        if (field.text_quotes() == 0) return take(field.content, field.content_end);
        return take_pairs(field.content, field.content_end);
    }
    void warn(FieldWarning w) { warnings.add(w); }
};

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
    const char* p = base;
    char* const text_end = base + table.text_size;
    const char* const readable_end = base + table.text.get_deleter().bytes;
    FieldSink sink{table, base, 0, size.fields, readable_end, warnings};
    int32_t r = 1;
    for (; p < text_end && r <= size.rows; ++r) {
        const char* line_end;
        const char* next = next_line(p, text_end, line_end);
        walk_fields(p, line_end, readable_end, sink);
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
