// The files of the output directory: the series files, the registry and the
// log, with the rule that decides what each value line holds.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "date_time.h"
#include "scan.h"
#include "table.h"

struct ColumnStage;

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

// The numeric test of texts of 1 to 16 bytes, eight at a time: byte i of the
// text at bits 8i of two words, and every byte is classed at once.
namespace numeric_words {

inline uint64_t load4(const char* p) {
    uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}

// The n bytes (1 to 8) from p, zeros after them, without reading past them.
inline uint64_t gather(const char* p, size_t n) {
    if (n == 8) return scan::load8(p);
    if (n >= 4) return load4(p) | load4(p + n - 4) << (8 * (n - 4));
    const auto byte = [&](size_t i) { return uint64_t{static_cast<unsigned char>(p[i])} << (8 * i); };
    return byte(0) | byte(n >> 1) | byte(n - 1);
}

// High bits of the first n bytes (n from 0 to 8).
inline uint64_t first_bytes(size_t n) {
    return n >= 8 ? scan::highs : scan::highs & ((uint64_t{1} << (8 * n)) - 1);
}

// High bit of each byte of w that is a digit: below 0x80, at least '0' and
// below '9' + 1 (each sum stays within its byte).
inline uint64_t digits(uint64_t w) {
    constexpr uint64_t lows = ~scan::highs;
    const uint64_t y = w & lows;
    return (y + 0x5050505050505050ull) & ~(y + 0x4646464646464646ull) & ~w & scan::highs;
}

// The text of n bytes (1 to 16) held in w0 and w1; the bytes past it may be
// anything.
inline bool numeric(uint64_t w0, uint64_t w1, size_t n) {
    const uint64_t in0 = first_bytes(n), in1 = first_bytes(n > 8 ? n - 8 : 0);
    const uint64_t points0 = scan::exact_matches(w0, '.') & in0, points1 = scan::exact_matches(w1, '.') & in1;
    const uint64_t minus = scan::exact_matches(w0, '-') & 0x80;  // first place only
    const uint64_t other = (in0 & ~digits(w0) & ~points0 & ~minus) | (in1 & ~digits(w1) & ~points1);
    const uint64_t points = points0 | points1 >> 1;
    return other == 0 && (points & (points - 1)) == 0;
}

inline bool check(const char* p, size_t n) {
    return numeric(gather(p, n < 8 ? n : 8), n > 8 ? gather(p + 8, n - 8) : 0, n);
}

}  // namespace numeric_words

// Not empty, and only digits, at most one ".", and "-" only in first place.
// Inline: it is asked of every cell.
inline bool is_numeric_text(std::string_view text) {
    const char* p = text.data();
    const size_t n = text.size();
    if (n == 0) return false;
    if constexpr (std::endian::native == std::endian::little) {
        if (n <= 16) return numeric_words::check(p, n);
    }
    size_t i = p[0] == '-' ? 1 : 0;
    bool seen_point = false;
    for (; i < n; ++i) {
        if (static_cast<unsigned char>(p[i] - '0') < 10) continue;
        if (p[i] == '.' && !seen_point) {
            seen_point = true;
            continue;
        }
        return false;
    }
    return true;
}

// The cell is one of the markers.
inline bool is_missing(std::string_view cell, const MissingMarkers& markers) {
    return cell == markers.m1 || cell == markers.m2 || cell == markers.m3;
}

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
