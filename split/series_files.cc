#include "series_files.h"

#include <unistd.h>

#include "byte_words.h"
#include "column_stage.h"
#include "console.h"
#include "formatting.h"
#include "io.h"
#include "write_all.h"

namespace {

constexpr std::string_view line_end = "\r\n";

void log_line(SplitLog& log, std::string_view prefix, std::string_view text) {
    std::string line;
    line.reserve(prefix.size() + text.size() + line_end.size());
    line.append(prefix).append(text);
    print_line(line);
    line.append(line_end);
    if (sys::write_all(log.fd, line.data(), line.size()) == 0) {
        log.size += line.size();
        return;
    }
    // A write that failed part way (a full disk, the file-size limit) may have
    // put a beginning of the line in: the log goes back to its last whole line.
    log.write_failed = true;
    sys::truncate_file(log.fd, static_cast<off_t>(log.size));
    lseek(log.fd, static_cast<off_t>(log.size), SEEK_SET);
}

void append_line(std::string& out, std::string_view text) { out.append(text).append(line_end); }

bool write_text(int fd, std::string_view text) { return sys::write_all(fd, text.data(), text.size()) == 0; }

// Gathers the many short value lines of a series into large writes, in a
// fixed block on the stack: no allocation per line or per file. After a
// failed write nothing more is written.
struct BlockWriter {
    explicit BlockWriter(int file) : out(file) {}

    int out;
    bool written = true;
    size_t used = 0;
    char block[size_t{1} << 16];

    void append(std::string_view text) {
        if (text.size() > sizeof block - used) {
            flush();
            if (text.size() > sizeof block) {
                written = written && write_text(out, text);
                return;
            }
        }
        text.copy(block + used, text.size());
        used += text.size();
    }
    // text + line_end; short texts are copied a word at a time.
    void append_line(std::string_view text) {
        const size_t n = text.size();
        if (n + line_end.size() > sizeof block - used) {
            append(text);
            append(line_end);
            return;
        }
        bytes::move_short(block + used, text.data(), n);
        block[used + n] = line_end[0];
        block[used + n + 1] = line_end[1];
        used += n + line_end.size();
    }
    bool flush() {
        written = written && write_text(out, std::string_view(block, used));
        used = 0;
        return written;
    }
};

// Asks for the end of the cell (c, r) from memory; rows past the last and
// cells past a row's last field have none.
void prefetch_cell_end(const TextTable& table, int32_t c, int32_t r) {
    const uint64_t first = table.first_field(r);
    if (static_cast<uint64_t>(c) > table.first_field(r + 1) - first) return;
    const uint64_t k = first + static_cast<uint64_t>(c) - 1;
    __builtin_prefetch(&table.field_end[k]);
    // The text begins at the end of the field before (same block only).
    if ((k & TextTable::block_mask) != 0) __builtin_prefetch(&table.field_end[k - 1]);
}

}  // namespace

void log_info(SplitLog& log, std::string_view text) { log_line(log, "    ", text); }

void log_problem(SplitLog& log, std::string_view text) { log_line(log, "*** ", text); }

std::string non_numeric_message(int32_t c, int64_t r, std::string_view cell) {
    std::string message = "Non numeric value in column ";
    message.append(int_to_text(c)).append(", row ").append(int_to_text(r)).append(": ");
    return message.append(cell);
}

void report_non_numeric(SplitLog& log, int32_t c, int32_t r, std::string_view cell) {
    log_problem(log, non_numeric_message(c, r, cell));
}

std::string series_file_name(int32_t number, std::string_view title) {
    return int_to_text(number).append("-").append(abbreviate_title(title)).append(".sorv");
}

bool write_registry(int fd, const DateTime& start, const DateTime& end,
                    const DateTime& step, DateUnit unit) {
    std::string text = format_date(start, unit);
    text.append(",").append(format_date(end, unit)).append(",").append(format_step(step));
    text.append(line_end);
    append_line(text, "100");
    return write_text(fd, text);
}

bool write_series_file(int fd, const TextTable& table, int32_t c, int32_t first_row,
                       int32_t last_row, const DateTime& first_date, const DateTime& last_date,
                       const DateTime& step, const MissingMarkers& markers, DateUnit unit,
                       SplitLog& log, const ColumnStage* stage) {
    std::string head;
    head.append(table.cell(c, 10)).append(",").append(table.cell(c, 9)).append(",");
    append_line(head, table.cell(c, 8));
    for (int32_t column : {int32_t{1}, c}) {
        for (int32_t r = 3; r <= 7; ++r) {
            const std::string_view note = table.cell(column, r);
            if (!note.empty()) append_line(head, note);
        }
    }
    head.append("sorv=").append(format_date(first_date, unit)).append(",");
    head.append(format_date(last_date, unit)).append(",");
    append_line(head, format_step(step));

    BlockWriter writer(fd);
    writer.append(head);
    if (stage != nullptr && stage_holds(*stage, c) && first_row >= stage->first_row &&
        last_row - stage->first_row < stage->rows) {
        // The lines are ready: they go out as runs of bytes, broken only
        // where a cell's problem is reported, in the order of the rows.
        const StagedLines lines = staged_lines(*stage, c, first_row);
        const char* run = lines.bytes;
        size_t bytes = 0;
        const uint16_t* entry = lines.lengths;
        for (int32_t r = first_row; r <= last_row; ++r, ++entry) {
            if (*entry & ColumnStage::problem) {
                report_non_numeric(log, c, r, table.cell(c, r));
            }
            bytes += *entry & ~ColumnStage::problem;
        }
        writer.append(std::string_view(run, bytes));
        return writer.flush();
    }
    // Consecutive cells of a column lie a whole row apart in the table, so
    // nearly every cell's end and text miss the cache. Both are asked for
    // ahead in two stages: first the end of the cell two distances on (its
    // place needs only the row's first field, which is near), then the text
    // of the cell one distance on, whose end has arrived by then.
    constexpr int32_t ahead = 16;
    for (int32_t r = first_row; r <= last_row; ++r) {
        if (last_row - r >= 2 * ahead) prefetch_cell_end(table, c, r + 2 * ahead);
        if (last_row - r >= ahead) __builtin_prefetch(table.cell(c, r + ahead).data());
        writer.append_line(value_line(table.cell(c, r), markers, c, r, log));
    }
    return writer.flush();
}
