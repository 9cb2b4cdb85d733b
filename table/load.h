// Loading a CSV file into a TextTable: the file is read whole, then measured
// (lines and fields counted), then filled. The loader prints nothing and
// never ends the program: it returns what it found, and the program says it.
#pragma once

#include <cstdint>
#include <string_view>

#include "table.h"
#include "warnings.h"

enum class LoadStatus {
    ok,
    cannot_read,    // reading the file failed part way
    too_large,      // more rows, columns or text than a table can address
    out_of_memory,  // the file or the table does not fit in memory
};

struct LoadResult {
    LoadStatus status = LoadStatus::ok;
    TextTable table;  // whole only when status is ok
    // The warnings of the measuring pass and of the filling pass, each in
    // the order met in the file. Each pass meets every one; when loading
    // stopped, a list holds those met up to that point.
    WarningList measure_warnings;
    WarningList fill_warnings;
};

// Reads the open file whole (from its start when it can seek), then
// measure_csv and fill_table over that one copy, so both passes see the same
// content.
LoadResult load_table(int fd);

// The largest input read: 4 GiB. A longer one (or one without an end, such
// as a device that never stops giving bytes) is too_large, found before the
// memory runs out.
inline constexpr uint64_t max_input_bytes = uint64_t{1} << 32;

// Puts the whole file into text and its length into text_size. Returns ok,
// cannot_read, too_large (more than `limit` bytes) or out_of_memory.
LoadStatus read_whole_file(int fd, sys::BigArray<char>& text, size_t& text_size,
                           uint64_t limit = max_input_bytes);

struct TableSize {
    int32_t columns = 0;
    int32_t rows = 0;
    uint64_t fields = 0;     // fields on all lines together
    WarningList warnings;    // met in the order of the file
    bool too_large = false;  // more rows or columns than a table can number
};

// Counts lines and fields. When the list of warnings runs out of memory,
// warnings.out_of_memory is set and the rest of the text is still measured.
TableSize measure_csv(std::string_view text);

// Stores every field of table.text into the table, dimensioned by
// measure_csv of the same text, adding to warnings those it meets. Returns
// ok, too_large or out_of_memory.
LoadStatus fill_table(TextTable& table, const TableSize& size, WarningList& warnings);
