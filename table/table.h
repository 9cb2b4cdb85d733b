// The CSV table loader: a whole comma-separated file as a table of text
// cells, the field splitter, and the quoting of a cell written back as CSV.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console.h"
#include "files.h"

// Cells addressed (column, row), both from 1 as positions in the file; row 0,
// column 0 and every address past a line's last field read as empty.
//
// Cells are slices of the file's bytes held by the table. A quoted field is
// decoded in place over its own bytes (its text is never longer than they
// are), so no cell needs storage of its own.
struct TextTable {
    int32_t columns = 0;  // the largest number of fields on one line
    int32_t rows = 0;     // the number of lines

    std::string_view cell(int32_t c, int32_t r) const;

    // The file's bytes, rewritten in place where quoted fields were decoded.
    std::unique_ptr<char[]> text;
    size_t text_size = 0;
    // Fields of row r are fields[row_start[r]] .. fields[row_start[r + 1] - 1].
    std::vector<uint64_t> row_start;
    // One packed (offset, length) per field; see table_cells.h.
    std::vector<uint64_t> fields;
    // Fields too long or too far into the file to pack: (offset, length).
    std::vector<std::pair<uint64_t, uint64_t>> long_fields;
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
