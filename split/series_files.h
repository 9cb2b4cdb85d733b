// The files of the output directory: the series files, the registry and the
// log, with the rule that decides what each value line holds.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "date_time.h"
#include "table.h"

// The run's log. Each line goes to the console first, then to the log file
// in one write of its own, so that every line written is in the file,
// whole, whenever the program ends.
struct SplitLog {
    int fd = -1;
    bool write_failed = false;  // some line did not reach the file
};

// Four blanks + text: progress and facts.
void log_info(SplitLog& log, std::string_view text);
// "*** " + text: problems with the data or with files.
void log_problem(SplitLog& log, std::string_view text);

// The three cell texts that stand for a missing value (empty ones included).
struct MissingMarkers {
    std::string_view m1, m2, m3;
};

// Not empty, and only digits, at most one ".", and "-" only in first place.
bool is_numeric_text(std::string_view text);

// The problem reported for a non-numeric cell of column c, row r.
std::string non_numeric_message(int32_t c, int64_t r, std::string_view cell);

// What the series file holds for the cell of column c, row r: empty for a
// marker, the cell's bytes for numeric text, and otherwise empty with a
// problem reported to the log.
std::string_view value_line(std::string_view cell, const MissingMarkers& markers, int32_t c,
                            int32_t r, SplitLog& log);

// number + "-" + abbreviated title + ".sorv".
std::string series_file_name(int32_t number, std::string_view title);

// Registry lines: start,end,step and the fixed "100", written to the open
// file fd. False when the file did not take every byte.
bool write_registry(int fd, const DateTime& start, const DateTime& end,
                    const DateTime& step, DateUnit unit);

// One series file: title line, general notes, series notes, the "sorv=" line
// of the series' dates and step, then one value line per row first..last,
// written to the open file fd in large blocks. False when the file did not
// take every byte; writing stops at the first failure.
bool write_series_file(int fd, const TextTable& table, int32_t c, int32_t first_row,
                       int32_t last_row, const DateTime& first_date, const DateTime& last_date,
                       const DateTime& step, const MissingMarkers& markers, DateUnit unit,
                       SplitLog& log);
