// The first pass of sorvflip over the file's text: the table's size and the
// warnings, as the loader's measuring pass finds them, and the length of
// every output line, so that the place of each line in the output is known
// before any of it is written. Nothing is copied or decoded; no field is
// kept.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "load.h"
#include "memory.h"
#include "warnings.h"

struct FlipPlan {
    LoadStatus status = LoadStatus::ok;  // ok, too_large or out_of_memory
    int32_t columns = 0;                 // the largest number of fields on one line
    int32_t rows = 0;                    // the number of lines
    WarningList warnings;                // met in the order of the file

    // The bytes of output line i (1 to columns): its fields as quote_field
    // writes them, rows - 1 commas and CR LF.
    uint64_t line_length(int32_t i) const;

    // Per output line, the written length of its fields together: the low
    // 32 bits here, and each time a line's sum passed a multiple of 2^32 an
    // entry in `carries` (rare: only a line of more than 4 GB has one), so
    // that a table of very many short columns needs 4 bytes per column.
    sys::BigArray<uint32_t> low;
    uint64_t low_capacity = 0;
    struct Carry {
        uint64_t line;   // from 0
        uint64_t count;  // multiples of 2^32 to add
    };
    std::vector<Carry> carries;  // sorted by line once the pass is done
};

// Measures the text (the whole file). With status out_of_memory or
// too_large the warnings are complete, as the measuring pass goes on to the
// end of the file; too_large as for measure_csv.
FlipPlan plan_flip(std::string_view text);

// The quoted length of a field, as quote_field writes it.
inline uint64_t written_length(uint64_t text_length, uint64_t quotes, bool comma) {
    return quotes != 0 || comma ? text_length + 2 + quotes : text_length;
}
