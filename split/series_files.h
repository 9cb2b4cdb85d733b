// The files of the output directory: the series files, the registry and the
// log, with the rule that decides what each value line holds.
#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
    uint64_t size = 0;          // the whole lines written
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

// High bits of the first n bytes, for n from 0 to 8: looked up, so that
// texts of varied lengths take one path.
inline constexpr uint64_t leading_highs[9] = {
    0, 0x80, 0x8080, 0x808080, 0x80808080, 0x8080808080, 0x808080808080, 0x80808080808080, scan::highs};
inline uint64_t first_bytes(size_t n) { return leading_highs[n < 8 ? n : 8]; }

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

// The text of n bytes (0 to 16) at p, with 16 bytes readable from p.
inline bool portable_numeric16(const char* p, size_t n) {
    return n != 0 && numeric(scan::load8(p), scan::load8(p + 8), n);
}

#if defined(__SSE2__)
// The same test with the 16-byte compares that every x86-64 processor has:
// each byte a digit, a point, or a minus in first place; at most one point.
inline bool sse2_numeric16(const char* p, size_t n) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i from_zero = _mm_sub_epi8(v, _mm_set1_epi8('0'));
    const __m128i digit = _mm_cmpeq_epi8(_mm_min_epu8(from_zero, _mm_set1_epi8(9)), from_zero);
    const unsigned points = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('.'))));
    const unsigned minus = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('-')))) & 1u;
    const unsigned fine = static_cast<unsigned>(_mm_movemask_epi8(digit)) | points | minus;
    const unsigned in = (1u << n) - 1;
    const unsigned text_points = points & in;
    return n != 0 && (fine & in) == in && (text_points & (text_points - 1)) == 0;
}
#endif

// The test of a text of at most 16 bytes with 16 bytes readable from its start.
inline bool numeric16(const char* p, size_t n) {
#if defined(__SSE2__)
    return sse2_numeric16(p, n);
#else
    return portable_numeric16(p, n);
#endif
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
