/*
 * Measures a CSV text line by line before a load. Each line is walked with a FieldCount, which
 * counts its fields and adds any quote warnings to the list in the returned TableSize. The widest
 * line gives the columns, the number of lines gives the rows, and every field is added to the
 * total.
 */
#include <limits>

#include "field_walk.h"
#include "load.h"

namespace {

// Counts the fields of a line and keeps the warnings met.
struct FieldCount {
    uint64_t fields = 0;
    WarningList& warnings;

    bool simple(const char*, const char*, bool, bool) {
        ++fields;
        return true;
    }
    bool unquoted(const char*, const char*, uint64_t) {
        ++fields;
        return true;
    }
    bool quoted(const QuotedField&) {
        ++fields;
        return true;
    }
    void warn(FieldWarning w) { warnings.add(w); }
};

}  // namespace

TableSize measure_csv(std::string_view text) {
    const char* p = text.data();
    const char* const text_end = p + text.size();
    TableSize size;
    uint64_t rows = 0, columns = 0;
    while (p < text_end) {
        ++rows;
        const char* line_end;
        const char* next = next_line(p, text_end, line_end);
        // A fresh count per line, sharing one warning list.
        FieldCount count{0, size.warnings};
        walk_fields(p, line_end, text_end, count);
        if (count.fields > columns) columns = count.fields;
        size.fields += count.fields;
        p = next;
    }
    constexpr uint64_t limit = std::numeric_limits<int32_t>::max() - 1;  // rows + 1 must still fit
    // When too large, columns and rows keep their defaults, but fields and warnings are already
    // filled.
    if (rows > limit || columns > limit) {
        size.too_large = true;
        return size;
    }
    size.columns = static_cast<int32_t>(columns);
    size.rows = static_cast<int32_t>(rows);
    return size;
}
