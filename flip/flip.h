// Transposing a loaded table into a CSV file: line i of the output holds the
// i-th cell of every row.
#pragma once

#include <string>
#include <string_view>

#include "table.h"

// The output name for an input name ending in ".csv" in any letter case:
// "-flipped" put before the extension, which keeps its case. Empty for any
// other name.
std::string flipped_name(std::string_view input_name);

enum class FlipResult {
    written,
    write_failed,   // the file did not take every byte
    out_of_memory,  // an output line did not fit in memory; writing stopped there
};

// Writes the table transposed to the open file: `columns` lines of `rows`
// fields each, every field quoted as quote_field does, every line ending
// CR LF.
FlipResult write_flipped(const TextTable& table, int fd);
