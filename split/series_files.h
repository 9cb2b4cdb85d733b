// The files of the output directory: the series files, the registry and the
// log, and each value line as the rule of value_cells.h decides it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "date_time.h"
#include "table.h"
#include "value_cells.h"

struct ColumnStage;

// The run's log. Each line goes to the console first, then to the log file
// in one write of its own, so that every line written is in the file,
// whole, whenever the program ends.
struct SplitLog {
    int fd = -1;
    bool write_failed = false;  // some line did not reach the file
    uint64_t size = 0;          // the whole lines written
};

// Four blanks + text: progress and facts.
void log_info(SplitLog& log, std::string_view text);
// "*** " + text: problems with the data or with files.
void log_problem(SplitLog& log, std::string_view text);

// The problem reported for a non-numeric cell of column c, row r.
std::string non_numeric_message(int32_t c, int64_t r, std::string_view cell);

// Reports the non-numeric cell of column c, row r to the log.
void report_non_numeric(SplitLog& log, int32_t c, int32_t r, std::string_view cell);

// What the series file holds for the cell of column c, row r: empty for a
// marker, the cell's bytes for numeric text, and otherwise empty with a
// problem reported to the log.
inline std::string_view value_line(std::string_view cell, const MissingMarkers& markers, int32_t c,
                                   int32_t r, SplitLog& log) {
    if (is_missing(cell, markers)) return {};
    if (is_numeric_text(cell)) return cell;
    report_non_numeric(log, c, r, cell);
    return {};
}

// number + "-" + abbreviated title + ".sorv".
std::string series_file_name(int32_t number, std::string_view title);

// Registry lines: start,end,step and the fixed "100", written to the open
// file fd. False when the file did not take every byte.
bool write_registry(int fd, const DateTime& start, const DateTime& end,
                    const DateTime& step, DateUnit unit);

// One series file: title line, general notes, series notes, the "sorv=" line
// of the series' dates and step, then one value line per row first..last,
// written to the open file fd in large blocks. False when the file did not
// take every byte; writing stops at the first failure. The values are read
// from stage when it holds column c, otherwise from the table.
bool write_series_file(int fd, const TextTable& table, int32_t c, int32_t first_row,
                       int32_t last_row, const DateTime& first_date, const DateTime& last_date,
                       const DateTime& step, const MissingMarkers& markers, DateUnit unit,
                       SplitLog& log, const ColumnStage* stage = nullptr);
