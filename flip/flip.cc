#include "flip.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "field_walk.h"
#include "memory.h"
#include "text.h"
#include "write_all.h"

namespace {

// Every line buffer has this much room past its end: a field of up to 32
// bytes is copied as two 16-byte blocks, with its separator, whenever the
// buffer has not yet passed its end, without further checks.
constexpr size_t short_field = 32;
constexpr size_t slack = short_field + 16;

// One output line of the group being built: its bytes from `place` on in
// the output are in [begin, p). p may pass limit by less than the slack.
struct Line {
    char* begin;
    char* p;
    char* limit;     // the buffer's end (the slack lies after it)
    uint64_t place;  // where the byte at begin goes in the output
    uint64_t end;    // where the line ends in the output
};

// Puts bytes at their place in the output file. A regular file is written
// at any place; any other one only in order.
struct Output {
    int fd;
    OutputOrder order;
    uint64_t position = 0;  // where the file's offset stands
    bool ok = true;

    void write_at(uint64_t place, const char* p, size_t n) {
        if (!ok || n == 0) return;
        if (place != position) {
            // In order, every byte follows the one before: a gap means the
            // lengths measured and the bytes built disagree.
            if (order == OutputOrder::in_order) std::abort();
            if (lseek(fd, static_cast<off_t>(place), SEEK_SET) < 0) {
                ok = false;
                return;
            }
        }
        ok = sys::write_all(fd, p, n) == 0;
        position = place + n;
    }
};

// Builds the cells of one row for the lines of a group: the group's first
// line takes the row's field number `first`, the next line the one after.
// Inner: the row is not the last (its separator is a comma) and 32 bytes
// past its end may be read; otherwise the members say so.
template <bool Inner>
struct Emit {
    Line* line;        // takes the next field
    Line* group_end;   // past the group's last line
    Line* held;        // in order, the lines from here on are held whole and never written out early
    Output& out;
    bool tail;         // 32 bytes past the row's end may be read
    char separator[2]; // "," or CR LF
    size_t separator_length;

    // Writes out what the line holds and empties its buffer.
    void spill() {
        if (line >= held) std::abort();  // a held line longer than measured
        const size_t n = static_cast<size_t>(line->p - line->begin);
        out.write_at(line->place, line->begin, n);
        line->place += n;
        line->p = line->begin;
    }
    // Appends n bytes of any length, writing out the buffer as it fills.
    void put_bytes(const char* src, size_t n) {
        while (n > 0) {
            if (line->p >= line->limit) spill();
            const size_t k = std::min(n, static_cast<size_t>(line->limit - line->p));
            std::memcpy(line->p, src, k);
            line->p += k;
            src += k;
            n -= k;
        }
    }
    void put_byte(char ch) { put_bytes(&ch, 1); }
    // The separator at d, which has room for it; returns the byte after it.
    char* separate(char* d) const {
        if constexpr (Inner) {
            *d = ',';
            return d + 1;
        } else {
            d[0] = separator[0];
            d[1] = separator[1];
            return d + separator_length;
        }
    }
    void put_separator() {
        if (line->p < line->limit) {
            line->p = separate(line->p);
        } else if constexpr (Inner) {
            put_byte(',');
        } else {
            put_bytes(separator, separator_length);
        }
    }
    // A field of at most 32 bytes as it stands, and its separator; false
    // when it does not go the short way.
    bool put_short(const char* src, size_t n) {
        char* d = line->p;
        if (n > short_field || d > line->limit) return false;
        if constexpr (!Inner) {
            if (!tail) return false;
        }
        std::memcpy(d, src, short_field);
        line->p = separate(d + n);
        return true;
    }
    // The text in double quotes with double quotes doubled: `all` doubles
    // every one, otherwise only those not already doubled in the file (bad
    // quotes, kept with the byte after them).
    void put_requoted(const char* p, const char* end, bool all) {
        put_byte('"');
        while (p < end) {
            const char* quote = static_cast<const char*>(std::memchr(p, '"', static_cast<size_t>(end - p)));
            if (!quote) {
                put_bytes(p, static_cast<size_t>(end - p));
                break;
            }
            put_bytes(p, static_cast<size_t>(quote - p) + 1);
            put_byte('"');
            p = !all && quote + 1 < end && quote[1] == '"' ? quote + 2 : quote + 1;
        }
        put_byte('"');
    }

    // A plainly quoted field is written as it stands, or without its quotes
    // when its text needs none.
    bool simple(const char* begin, const char* end, bool quoted, bool special) {
        const size_t strip = quoted & !special;  // without a branch: which fields are quoted follows no pattern
        begin += strip;
        const size_t n = static_cast<size_t>(end - begin) - strip;
        if (!put_short(begin, n)) {
            put_bytes(begin, n);
            put_separator();
        }
        return ++line < group_end;
    }
    bool unquoted(const char* begin, const char* end, uint64_t quotes) {
        const size_t n = static_cast<size_t>(end - begin);
        if (quotes != 0) {
            put_requoted(begin, end, true);
            put_separator();
        } else if (!put_short(begin, n)) {
            put_bytes(begin, n);
            put_separator();
        }
        return ++line < group_end;
    }
    bool quoted(const QuotedField& field) {
        const size_t n = static_cast<size_t>(field.content_end - field.content);
        if (field.text_quotes() == 0 && !field.comma) {  // no need of quotes: the content as it stands
            if (!put_short(field.content, n)) {
                put_bytes(field.content, n);
                put_separator();
            }
        } else if (field.bad == 0) {  // the content in quotes, as it stands (its pairs stay doubled)
            if (n + 2 <= short_field && line->p <= line->limit && (Inner || tail)) {
                char* d = line->p;
                std::memcpy(d, field.content - 1, short_field);  // from the opening quote
                d[n + 1] = '"';  // the closing one, also where the field was never closed
                line->p = separate(d + n + 2);
            } else {
                put_byte('"');
                put_bytes(field.content, n);
                put_byte('"');
                put_separator();
            }
        } else {
            put_requoted(field.content, field.content_end, false);
            put_separator();
        }
        return ++line < group_end;
    }
    void warn(FieldWarning) {}  // met, and reported, by the first pass
};

// Where each row stands between groups: at the next field to take.
struct RowCursor {
    const char* at;
    const char* end;
};

struct Group {
    int32_t first;  // its first output line
    int32_t count;
    uint64_t bytes;  // its buffers together, slack included
};

}  // namespace

std::string flipped_name(std::string_view input_name) {
    if (!sys::has_csv_ending(input_name)) return {};
    std::string_view extension = input_name.substr(input_name.size() - 4);
    std::string name(input_name.substr(0, input_name.size() - 4));
    name += "-flipped";
    name += extension;
    return name;
}

FlipResult write_flipped(std::string_view text, const FlipPlan& plan, int fd, OutputOrder order,
                         const FlipLimits& limits) {
    const int32_t rows = plan.rows;
    const int32_t columns = plan.columns;
    const bool in_order = order == OutputOrder::in_order;
    if (columns == 0) return FlipResult::written;

    // The groups, and each line's buffer: by place, a line buffers at most a
    // chunk; in order, the first line of a group buffers a chunk and the
    // others their whole length.
    auto capacity = [&](int32_t i, bool first_of_group) {
        const uint64_t length = plan.line_length(i);
        return in_order && !first_of_group ? length : std::min(length, limits.line_chunk);
    };
    const uint64_t budget = in_order ? limits.held_bytes : limits.buffer_bytes;
    std::vector<Group> groups;
    uint64_t largest = 0;
    int32_t widest = 0;
    for (int32_t i = 1; i <= columns;) {
        Group g{i, 0, 0};
        uint64_t counted = 0;  // what the budget counts: the held lines in order, every buffer by place
        while (i <= columns && g.count < limits.group_lines) {
            const uint64_t cap = capacity(i, g.count == 0);
            const uint64_t counts = in_order && g.count == 0 ? 0 : cap;
            if (g.count > 0 && counted + counts > budget) break;
            counted += counts;
            g.bytes += cap + slack;
            ++g.count;
            ++i;
        }
        largest = std::max(largest, g.bytes);
        widest = std::max(widest, g.count);
        groups.push_back(g);
    }
    // Taken large enough to come in huge pages: only those touched count,
    // and each costs one page fault instead of 512.
    sys::BigArray<char> arena = sys::big_array<char>(std::max<uint64_t>(largest, sys::huge_block_bytes));
    std::vector<Line> lines(static_cast<size_t>(widest));
    sys::BigArray<RowCursor> cursors;
    if (groups.size() > 1) cursors = sys::big_array<RowCursor>(static_cast<size_t>(rows));
    if (!arena || (groups.size() > 1 && !cursors)) return FlipResult::out_of_memory;

    Output out{fd, order};
    const char* const text_begin = text.data();
    const char* const text_end = text_begin + text.size();
    uint64_t line_place = 0;  // where the group's first line starts in the output
    for (size_t gi = 0; gi < groups.size(); ++gi) {
        const Group& g = groups[gi];
        char* b = arena.get();
        uint64_t place = line_place;
        for (int32_t k = 0; k < g.count; ++k) {
            const uint64_t cap = capacity(g.first + k, k == 0);
            const uint64_t length = plan.line_length(g.first + k);
            lines[static_cast<size_t>(k)] = Line{b, b, b + cap, place, place + length};
            b += cap + slack;
            place += length;
        }
        Line* const group_lines = lines.data();
        Line* const held = in_order ? group_lines + 1 : group_lines + g.count;
        Emit<true> inner{group_lines, group_lines + g.count, held, out, true, {',', 0}, 1};
        Emit<false> edge{group_lines, group_lines + g.count, held, out, true, {',', 0}, 1};
        const bool first_group = gi == 0, keep_cursors = gi + 1 < groups.size();
        const char* p = text_begin;  // the first group finds the lines itself
        for (int32_t j = 1; j <= rows; ++j) {
            const char* start;
            const char* end;
            if (first_group) {
                start = p;
                p = next_line(p, text_end, end);
            } else {
                start = cursors[static_cast<size_t>(j - 1)].at;
                end = cursors[static_cast<size_t>(j - 1)].end;
            }
            const char* next;
            if (j < rows && text_end - end >= static_cast<ptrdiff_t>(short_field)) {
                inner.line = group_lines;
                next = walk_fields(start, end, text_end, inner);
                for (; inner.line < inner.group_end; ++inner.line) inner.put_separator();  // past the row's end: empty
            } else {
                if (j == rows) {
                    edge.separator[0] = '\r';
                    edge.separator[1] = '\n';
                    edge.separator_length = 2;
                }
                edge.tail = text_end - end >= static_cast<ptrdiff_t>(short_field);
                edge.line = group_lines;
                next = walk_fields(start, end, text_end, edge);
                for (; edge.line < edge.group_end; ++edge.line) edge.put_separator();
            }
            if (keep_cursors) cursors[static_cast<size_t>(j - 1)] = RowCursor{next, end};
            if (!out.ok) return FlipResult::write_failed;
        }

        // Every line of the group is complete: what the buffers still hold
        // goes out, lines that follow one another in the output moved
        // together so that they go in one write.
        char* run = nullptr;
        char* run_end = nullptr;
        uint64_t run_place = 0;
        for (int32_t k = 0; k < g.count; ++k) {
            Line& line = lines[static_cast<size_t>(k)];
            const size_t n = static_cast<size_t>(line.p - line.begin);
            if (line.place + n != line.end) std::abort();  // the line is not as long as measured
            if (run && run_place + static_cast<uint64_t>(run_end - run) == line.place) {
                std::memmove(run_end, line.begin, n);
                run_end += n;
                continue;
            }
            if (run) out.write_at(run_place, run, static_cast<size_t>(run_end - run));
            run = line.begin;
            run_end = line.p;
            run_place = line.place;
        }
        if (run) out.write_at(run_place, run, static_cast<size_t>(run_end - run));
        if (!out.ok) return FlipResult::write_failed;
        line_place = place;
    }
    return FlipResult::written;
}
