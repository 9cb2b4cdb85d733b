// A whole comma-separated file as a table of text cells (load.h fills it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "memory.h"

// Cells addressed (column, row), both from 1 as positions in the file; row 0,
// column 0 and every address past a line's last field read as empty.
//
// The table holds the file's bytes once. Loading rewrites them in place into
// the cells' texts, one right after another (a cell's text is never longer
// than its bytes in the file), so a cell is a slice of that one buffer and
// needs no storage of its own. Per field only the end of its text is kept,
// and per row the number of its first field, each in 32 bits relative to a
// 64-bit base shared by a block of 65536 fields or rows.
struct TextTable {
    static constexpr int block_bits = 16;
    static constexpr uint64_t block_mask = (uint64_t{1} << block_bits) - 1;

    int32_t columns = 0;  // the largest number of fields on one line
    int32_t rows = 0;     // the number of lines

    std::string_view cell(int32_t c, int32_t r) const {
        if (r < 1 || r > rows || c < 1) return {};
        const uint64_t first = first_field(r);
        if (static_cast<uint64_t>(c) > first_field(r + 1) - first) return {};
        return field_text(first + static_cast<uint64_t>(c) - 1);
    }

    // Fields are numbered from 0 through the whole file; row r (1 to rows)
    // has the fields first_field(r) to first_field(r + 1) - 1.
    uint64_t first_field(int32_t r) const {
        const size_t i = static_cast<size_t>(r);
        return row_base[i >> block_bits] + row_offset[i];
    }
    // The text of field k: it begins where the text of field k - 1 ends, or
    // at its block's base for the first field of a block.
    std::string_view field_text(uint64_t k) const {
        const uint32_t begin = (k & block_mask) != 0 ? field_end[k - 1] : 0;
        return std::string_view(text.get() + field_base[k >> block_bits] + begin, field_end[k] - begin);
    }

    // The cells' texts, one after another.
    sys::BigArray<char> text;
    // Bytes in use: the file's length until fill_table, then the length of
    // all cell texts together.
    size_t text_size = 0;
    // first_field(r) = row_base[r / 65536] + row_offset[r], for r = 0 to rows + 1.
    sys::BigArray<uint64_t> row_base;
    sys::BigArray<uint32_t> row_offset;
    // Field k's text ends at text + field_base[k / 65536] + field_end[k].
    sys::BigArray<uint64_t> field_base;
    sys::BigArray<uint32_t> field_end;
};
