// The CSV table loader: a whole comma-separated file as a table of text
// cells, the field splitter, and the quoting of a cell written back as CSV.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "big_array.h"
#include "console.h"
#include "files.h"

// Cells addressed (column, row), both from 1 as positions in the file; row 0,
// column 0 and every address past a line's last field read as empty.
//
// The table holds the file's bytes once. Loading rewrites them in place into
// the cells' texts, one after another (a cell's text is never longer than its
// bytes in the file), so a cell is a slice of that one buffer and needs no
// storage of its own; per cell only the end of its text is kept.
struct TextTable {
    int32_t columns = 0;  // the largest number of fields on one line
    int32_t rows = 0;     // the number of lines

    std::string_view cell(int32_t c, int32_t r) const {
        if (r < 1 || r > rows || c < 1) return {};
        const uint64_t first = row_field[static_cast<size_t>(r)];
        if (static_cast<uint64_t>(c) > row_field[static_cast<size_t>(r) + 1] - first) return {};
        const uint64_t k = first + static_cast<uint64_t>(c) - 1;
        const uint32_t begin = c > 1 ? field_end[k - 1] : 0;
        return std::string_view(text.get() + row_text[static_cast<size_t>(r)] + begin, field_end[k] - begin);
    }

    // The cells' texts, row after row.
    BigArray<char> text;
    // Bytes in use: the file's length until fill_table, then the length of
    // all cell texts together.
    size_t text_size = 0;
    // Row r has the fields row_field[r] .. row_field[r + 1] - 1; its cells'
    // texts start at text + row_text[r].
    BigArray<uint64_t> row_field;
    BigArray<uint64_t> row_text;
    // Per field, where its text ends, counted from its row's row_text.
    BigArray<uint32_t> field_end;
};

struct TableSize {
    int32_t columns = 0;
    int32_t rows = 0;
    uint64_t fields = 0;  // fields on all lines together
};

// Reads the open file whole, then measure_csv and fill_table over that one
// copy, so both passes see the same content.
TextTable load_table(FileHandle& handle);

// Counts lines and fields. Prints the unexpected-double-quote warning for
// every place it meets one.
TableSize measure_csv(std::string_view text);

// Stores every field of table.text into the table, dimensioned by
// measure_csv of the same text; prints the warnings again.
void fill_table(TextTable& table, const TableSize& size);

// Takes the first field off the line (which keeps what follows that field).
std::string take_field(std::string_view& line);

// The cell as written to a CSV file: quoted, with its double quotes doubled,
// when it holds a double quote or a comma; otherwise unchanged.
std::string quote_field(std::string_view text);
// True when quote_field would quote the text.
bool needs_quotes(std::string_view text);
