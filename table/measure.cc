#include <limits>

#include "fields.h"
#include "load.h"

namespace {

// The number of fields on the line [p, end); adds the warnings met to
// warnings.
uint64_t count_fields(char* p, char* end, WarningList& warnings) {
    uint64_t fields = 0;
    while (p < end) {
        if (*p == '"') {
            size_t length;
            p = split_quoted_field(p, end, nullptr, length, warnings);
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

}  // namespace

TableSize measure_csv(std::string_view text) {
    // The measuring pass only reads: split_quoted_field writes nothing
    // without out.
    char* p = const_cast<char*>(text.data());
    char* text_end = p + text.size();
    TableSize size;
    uint64_t rows = 0, columns = 0;
    while (p < text_end) {
        ++rows;
        char* line_end;
        char* next = next_line(p, text_end, line_end);
        const uint64_t count = count_fields(p, line_end, size.warnings);
        if (count > columns) columns = count;
        size.fields += count;
        p = next;
    }
    constexpr uint64_t limit = std::numeric_limits<int32_t>::max() - 1;  // rows + 1 must still fit
    if (rows > limit || columns > limit) {
        size.too_large = true;
        return size;
    }
    size.columns = static_cast<int32_t>(columns);
    size.rows = static_cast<int32_t>(rows);
    return size;
}
