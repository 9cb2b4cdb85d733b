#include "column_stage.h"

#include <algorithm>
#include <cstring>


void plan_stage(ColumnStage& stage, const TextTable& table, int32_t first_row, size_t budget) {
    stage = ColumnStage{};
    if (first_row > table.rows) return;
    const uint64_t fields = table.first_field(table.rows + 1);
    if (fields == 0) return;
    const size_t rows = static_cast<size_t>(table.rows - first_row) + 1;
    const size_t line = (table.text_size + fields - 1) / fields + 2;
    if (line > budget / rows / 2) return;  // not even one column would fit
    const size_t region = line * rows / 4 * 5 + 64;
    const size_t per_column = region + rows * sizeof(uint16_t);
    const size_t fit = budget / per_column;
    const int32_t width = fit < ColumnStage::most_columns ? static_cast<int32_t>(fit) : ColumnStage::most_columns;
    if (width < 2) return;
    stage.bytes = sys::big_array<char>(region * static_cast<size_t>(width));
    stage.lengths = sys::big_array<uint16_t>(rows * static_cast<size_t>(width));
    if (!stage.bytes || !stage.lengths) {
        stage = ColumnStage{};
        return;
    }
    stage.first_row = first_row;
    stage.rows = static_cast<int32_t>(rows);
    stage.width = width;
    stage.region = region;
}

namespace {

// The value line of one cell, written at out: its length, with the problem
// flag for a cell that is neither a marker nor numeric. Room for 16 bytes
// and the line end is at out; the 16 bytes from cell.data() may be read when
// wide is set.
uint16_t stage_line(char* out, std::string_view cell, bool wide, const MissingMarkers& markers) {
    const size_t n = cell.size();
    uint16_t length = 2;
    if (wide && n <= 16) {
        // The 16 bytes are copied whole; only the cell's own count.
        std::memcpy(out, cell.data(), 16);
        if (!is_missing(cell, markers)) {
            if (bytes::decimal16(cell.data(), n)) length = static_cast<uint16_t>(n + 2);
            else length = 2 | ColumnStage::problem;
        }
    } else if (!is_missing(cell, markers)) {
        if (is_numeric_text(cell)) {
            std::memcpy(out, cell.data(), n);
            length = static_cast<uint16_t>(n + 2);
        } else {
            length = 2 | ColumnStage::problem;
        }
    }
    const size_t value = (length & ~ColumnStage::problem) - 2u;
    out[value] = '\r';
    out[value + 1] = '\n';
    return length;
}

}  // namespace

void stage_columns(ColumnStage& stage, const TextTable& table, int32_t c, const MissingMarkers& markers) {
    stage.held = 0;
    stage.first_column = c;
    if (stage.width < 2 || c < 1 || c > table.columns) return;
    const int32_t width = table.columns - c + 1 < stage.width ? table.columns - c + 1 : stage.width;
    stage.next_column = c + width;

    uint32_t held = (uint32_t{1} << width) - 1;
    char* out[ColumnStage::most_columns];
    char* limit[ColumnStage::most_columns];
    for (int32_t j = 0; j < width; ++j) {
        out[j] = stage.bytes.get() + static_cast<size_t>(j) * stage.region;
        limit[j] = out[j] + stage.region;
    }
    const size_t rows = static_cast<size_t>(stage.rows);
    const int32_t last_row = table.rows;
    // The table's arrays, held here: the stores of the lines could
    // otherwise be taken to change them.
    const char* const text = table.text.get();
    const char* const text_end = text + table.text.get_deleter().bytes;  // the end of the readable bytes
    const uint64_t* const field_base = table.field_base.get();
    const uint32_t* const field_end = table.field_end.get();
    const uint64_t skip = static_cast<uint64_t>(c) - 1;
    const MissingMarkers marker_texts = markers;  // a copy no store of a line can reach
    // Each row's stretch of the table is asked for ahead in two stages: the
    // ends of its fields two distances on (their place needs only the row's
    // first field), the text one distance on (its place needs those ends).
    constexpr int32_t ahead = 12;
    for (int32_t r = stage.first_row; r <= last_row; ++r) {
        if (last_row - r >= 2 * ahead) {
            const uint64_t first = table.first_field(r + 2 * ahead);
            const uint64_t count = table.first_field(r + 2 * ahead + 1) - first;
            if (skip < count) {
                __builtin_prefetch(&field_end[first + skip]);
                __builtin_prefetch(&field_end[first + std::min(count - 1, skip + width - 1)]);
            }
        }
        if (last_row - r >= ahead) {
            const char* from = table.cell(c, r + ahead).data();
            const std::string_view last = table.cell(c + width - 1, r + ahead);
            const char* to = last.data() + last.size();
            if (from != nullptr && to != nullptr && from < to) {
                for (const char* line = from; line < to; line += 64) __builtin_prefetch(line);
            }
            __builtin_prefetch(to);
        }
        const uint64_t first = table.first_field(r);
        const uint64_t count = table.first_field(r + 1) - first;
        // The row's cells lie one after another: each begins where the one
        // before it ends.
        const char* begin = skip < count ? table.field_text(first + skip).data() : nullptr;
        uint16_t* entry = stage.lengths.get() + static_cast<size_t>(r - stage.first_row);
        for (int32_t j = 0; j < width; ++j, entry += rows) {
            const uint64_t column = skip + static_cast<uint64_t>(j);  // from 0
            std::string_view cell;
            if (column < count) {
                const uint64_t k = first + column;
                const char* end = text + field_base[k >> TextTable::block_bits] + field_end[k];
                cell = std::string_view(begin, static_cast<size_t>(end - begin));
                begin = end;
            }
            const size_t n = cell.size();
            const size_t room = static_cast<size_t>(limit[j] - out[j]);
            if (n > ColumnStage::longest_line - 2 || room < 18 || n + 2 > room) {
                held &= ~(uint32_t{1} << j);
                limit[j] = out[j];  // nothing more fits: the column stays given up
                continue;
            }
            const uint16_t length = stage_line(out[j], cell, cell.data() != nullptr && text_end - cell.data() >= 16, marker_texts);
            out[j] += length & ~ColumnStage::problem;
            *entry = length;
        }
    }
    stage.held = held;
}

StagedLines staged_lines(const ColumnStage& stage, int32_t c, int32_t r) {
    const size_t j = static_cast<size_t>(c - stage.first_column);
    const uint16_t* length = stage.lengths.get() + j * static_cast<size_t>(stage.rows);
    const char* bytes = stage.bytes.get() + j * stage.region;
    for (int32_t k = stage.first_row; k < r; ++k) bytes += *length++ & ~ColumnStage::problem;
    return {bytes, length};
}
