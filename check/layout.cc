#include "layout.h"

#include <algorithm>

#include "decimal_scan.h"

namespace check {

namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }

// A line end as the reader folds it: LF, or CR LF. Returns its length at
// offset i (0: none).
int line_end_at(std::string_view t, int64_t i) {
    const auto n = static_cast<int64_t>(t.size());
    if (i < n && t[i] == '\n') return 1;
    if (i + 1 < n && t[i] == '\r' && t[i + 1] == '\n') return 2;
    return 0;
}

// The text of a repetition count: an optional sign and digits only.
bool repeat_prefix(std::string_view s) {
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    for (; i < s.size(); ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

bool separator(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ','; }

}  // namespace

TextPos position_of(std::string_view text, int64_t offset) {
    offset = std::clamp<int64_t>(offset, 0, static_cast<int64_t>(text.size()));
    const std::string_view before = text.substr(0, static_cast<std::size_t>(offset));
    const int64_t line = 1 + std::count(before.begin(), before.end(), '\n');
    const std::size_t nl = before.rfind('\n');
    const int64_t start = nl == std::string_view::npos ? 0 : static_cast<int64_t>(nl) + 1;
    return {line, offset - start + 1};
}

// The walk follows the reader's rules: blanks, tabs and line ends before a
// value are passed over; a comma there is a null value and a slash ends the
// statement; a value is "r*" (a repetition) and a number, or nothing after
// "r*"; after a value, blanks and one comma are passed over (the comma only
// at the last repetition). The statement then leaves the rest of its line.
StatementWalk walk_statement(std::string_view t, int64_t begin, const std::vector<bool>& integer, bool at_end) {
    StatementWalk w;
    const auto n = static_cast<int64_t>(t.size());
    if (at_end) {
        w.how = WalkEnd::EndOfFile;
        w.stop = w.end = n;
        w.at_end = true;
        return w;
    }
    int64_t pos = begin;
    int64_t repeat = 0;
    bool have = false;
    bool eof_seen = false;  // a look past the last byte: the next value is the end
    int64_t value_at = begin;
    for (std::size_t k = 0; k < integer.size(); ++k) {
        bool null_comma = false;
        // Once a look has gone past the last byte, the next item meets the
        // end, even one that a pending repetition would fill.
        if (eof_seen) {
            w.how = WalkEnd::EndOfFile;
            w.stop = w.end = n;
            w.at_end = true;
            return w;
        }
        if (repeat == 0) {
            for (;;) {
                if (eof_seen || pos >= n) {
                    w.how = WalkEnd::EndOfFile;
                    w.stop = n;
                    w.end = n;
                    w.at_end = true;
                    return w;
                }
                if (blank(t[pos])) {
                    ++pos;
                } else if (int le = line_end_at(t, pos)) {
                    pos += le;
                } else {
                    break;
                }
            }
            if (t[pos] == ',') {
                w.items.push_back({pos, true});
                ++pos;
                null_comma = true;
            } else if (t[pos] == '/') {
                w.how = WalkEnd::Slash;
                w.stop = pos;
                ++pos;
                break;
            } else {
                value_at = pos;
                recio::DecimalNumber d;
                std::size_t used = 0;
                recio::ScanError e = recio::scan_decimal_text(t.substr(pos), integer[k], d, &used);
                bool after_star = false;
                repeat = 1;
                if (e == recio::ScanError::None && pos + static_cast<int64_t>(used) < n && t[pos + used] == '*' &&
                    repeat_prefix(t.substr(pos, used))) {
                    if (d.count == 0 || d.integer_overflow || d.negative) {
                        w.how = WalkEnd::Refused;
                        w.bad_repeat = true;
                        w.stop = pos;
                        w.end = pos;
                        return w;
                    }
                    int64_t count = 0;
                    for (int i = 0; i < d.count; ++i)
                        count = count > (INT64_MAX - 9) / 10 ? INT64_MAX : count * 10 + (d.digits[i] - '0');
                    repeat = count;
                    after_star = true;
                    pos += static_cast<int64_t>(used) + 1;
                    e = recio::scan_decimal_text(t.substr(pos), integer[k], d, &used);
                }
                if (e != recio::ScanError::None) {
                    w.how = WalkEnd::Refused;
                    w.stop = value_at;
                    w.end = value_at;
                    return w;
                }
                pos += static_cast<int64_t>(used);
                if (pos >= n) eof_seen = true;
                const char c = pos < n ? t[pos] : '\0';
                have = d.any_digit;
                if (!have && !(pos < n && (c == ',' || c == '/' ||
                                           (after_star && (blank(c) || line_end_at(t, pos) > 0))))) {
                    w.how = WalkEnd::Refused;
                    w.stop = pos < n && !after_star ? value_at : pos;
                    w.end = w.stop;
                    return w;
                }
            }
        }
        if (!null_comma) {
            // The separator after the value (also at each pending repetition).
            while (pos < n && blank(t[pos])) ++pos;
            if (pos >= n) eof_seen = true;
            if (pos < n && t[pos] == ',' && repeat <= 1) ++pos;
            w.items.push_back({value_at, !have});
        }
        if (repeat > 0) --repeat;
    }
    // The rest of the line: passed over up to and including its line feed.
    int64_t line_end = pos;
    while (line_end < n && t[line_end] != '\n') ++line_end;
    // Passing over the rest of the line meets the end of the file when no
    // line feed ends it.
    w.at_end = eof_seen || line_end >= n;
    w.end = w.at_end ? n : line_end + 1;
    int64_t a = pos, b = line_end;
    while (a < b && (separator(t[a]))) ++a;
    while (b > a && (separator(t[b - 1]))) --b;
    if (w.how == WalkEnd::Slash) a = b = pos;  // after a slash nothing is expected
    w.rest_begin = a;
    w.rest_end = b;
    return w;
}

std::vector<LineCount> values_per_line(std::string_view t, int64_t begin, int64_t end) {
    std::vector<LineCount> out;
    int64_t i = begin;
    LineCount cur{position_of(t, begin).line, 0, -1};
    while (i < end) {
        const char c = t[i];
        if (c == '\n') {
            if (cur.count > 0) out.push_back(cur);
            cur = {cur.line + 1, 0, -1};
            ++i;
        } else if (separator(c) || c == '/') {
            ++i;
        } else {
            if (cur.offset < 0) cur.offset = i;
            ++cur.count;
            while (i < end && !separator(t[i]) && t[i] != '/') ++i;
        }
    }
    if (cur.count > 0) out.push_back(cur);
    return out;
}

int64_t end_of_data(std::string_view t, int64_t begin, int64_t end) {
    while (end > begin && separator(t[end - 1])) --end;
    return end;
}

std::string quote(std::string_view t, int64_t begin, int64_t end) {
    int64_t stop = begin;
    while (stop < end && t[stop] != '\n' && t[stop] != '\r') ++stop;
    std::string s(t.substr(begin, std::min<int64_t>(stop - begin, 24)));
    if (stop - begin > 24) s += "...";
    return s;
}

}  // namespace check
