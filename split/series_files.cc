#include "series_files.h"

#include "console.h"
#include "formatting.h"
#include "write_all.h"

namespace {

constexpr std::string_view line_end = "\r\n";

void log_line(SplitLog& log, std::string_view prefix, std::string_view text) {
    std::string line;
    line.reserve(prefix.size() + text.size() + line_end.size());
    line.append(prefix).append(text);
    print_line(line);
    line.append(line_end);
    if (sys::write_all(log.fd, line.data(), line.size()) != 0) log.write_failed = true;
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
    bool flush() {
        written = written && write_text(out, std::string_view(block, used));
        used = 0;
        return written;
    }
};

}  // namespace

void log_info(SplitLog& log, std::string_view text) { log_line(log, "    ", text); }

void log_problem(SplitLog& log, std::string_view text) { log_line(log, "*** ", text); }

bool is_numeric_text(std::string_view text) {
    if (text.empty()) return false;
    bool seen_point = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (ch >= '0' && ch <= '9') continue;
        if (ch == '.' && !seen_point) {
            seen_point = true;
            continue;
        }
        if (ch == '-' && i == 0) continue;
        return false;
    }
    return true;
}

std::string non_numeric_message(int32_t c, int64_t r, std::string_view cell) {
    std::string message = "Non numeric value in column ";
    message.append(int_to_text(c)).append(", row ").append(int_to_text(r)).append(": ");
    return message.append(cell);
}

std::string_view value_line(std::string_view cell, const MissingMarkers& markers, int32_t c,
                            int32_t r, SplitLog& log) {
    if (cell == markers.m1 || cell == markers.m2 || cell == markers.m3) return {};
    if (is_numeric_text(cell)) return cell;
    log_problem(log, non_numeric_message(c, r, cell));
    return {};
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
                       SplitLog& log) {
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
    // Consecutive cells of a column lie a whole row apart in the table's text,
    // so each is asked for from memory well before it is needed.
    constexpr int64_t ahead = 16;
    for (int64_t r = first_row; r <= last_row; ++r) {
        const auto row = static_cast<int32_t>(r);
        if (r + ahead <= last_row) {
            __builtin_prefetch(table.cell(c, static_cast<int32_t>(r + ahead)).data());
        }
        writer.append(value_line(table.cell(c, row), markers, c, row, log));
        writer.append(line_end);
    }
    return writer.flush();
}
