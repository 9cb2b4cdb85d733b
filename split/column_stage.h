// The value lines of a few columns' series files made side by side. The
// table keeps its cells row by row, so the cells of one column lie a whole
// row apart and nearly every one misses the cache; making the lines of
// several neighbouring columns in one pass down the rows reads each row's
// stretch of the table once for all of them, and each series file then
// takes its value lines as one run of bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "memory.h"
#include "table.h"
#include "value_cells.h"

struct ColumnStage {
    static constexpr int32_t most_columns = 16;
    // A row's entry in lengths: the bytes of its value line, and this flag
    // when the cell is neither numeric nor a marker (its line is then empty
    // and the cell has a problem to report).
    static constexpr uint16_t problem = 0x8000;
    static constexpr size_t longest_line = problem - 1;

    int32_t first_row = 0;     // the rows first_row to the table's last are staged
    int32_t rows = 0;
    int32_t width = 0;         // columns one pass makes; below 2 nothing is staged
    size_t region = 0;         // bytes each column may fill
    sys::BigArray<char> bytes;          // column j's lines from j * region on
    sys::BigArray<uint16_t> lengths;    // column j, row first_row + i: [j * rows + i]

    int32_t first_column = 0;  // the first column of the last pass
    uint32_t held = 0;         // bit j: column first_column + j is held
    int32_t next_column = 0;   // the first column no pass has tried yet
};

// Sizes the stage for the rows first_row on of table within `budget` bytes:
// as many columns as fit when each line may take a quarter more than the
// table's average cell and line end. Stages nothing (width 0) when fewer
// than two fit or the memory cannot be had.
void plan_stage(ColumnStage& stage, const TextTable& table, int32_t first_row, size_t budget);

// Makes the value lines of the columns c to c + width - 1 (those the table
// has). A column with a line too long or more lines than its region takes
// is not held: it is read from the table.
void stage_columns(ColumnStage& stage, const TextTable& table, int32_t c, const MissingMarkers& markers);

inline bool stage_holds(const ColumnStage& stage, int32_t c) {
    const int64_t j = int64_t{c} - stage.first_column;
    return j >= 0 && j < stage.width && (stage.held >> j & 1) != 0;
}

// Column c's value lines and their entries from row r on (c held, r from
// first_row on).
struct StagedLines {
    const char* bytes;
    const uint16_t* lengths;
};
StagedLines staged_lines(const ColumnStage& stage, int32_t c, int32_t r);
