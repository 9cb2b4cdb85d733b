// The text of an input file as the list reader walks it: where each item of
// a statement stands, the null values, the slash, the text a statement leaves
// unread on its last line, and lines and columns. The values themselves come
// from the reader (read_list.h); this walk only says where they stand, so
// that a diagnosis can point at them. It uses the reader's own number scanner.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace check {

struct TextPos {
    int64_t line;    // from 1, counted by line feeds
    int64_t column;  // from 1, in bytes
};
TextPos position_of(std::string_view text, int64_t offset);

// One item of a statement: where its value's text starts, or the comma (or
// the "r*") that gave it a null value.
struct WalkItem {
    int64_t offset;
    bool null;
};

enum class WalkEnd {
    Filled,     // every item was given a value or a null
    Slash,      // a "/" ended the statement before its last item
    Refused,    // the reader refuses the text at `stop`
    EndOfFile,  // the file ended before the last item
};

struct StatementWalk {
    WalkEnd how = WalkEnd::Filled;
    std::vector<WalkItem> items;
    int64_t stop = -1;          // Slash: the "/"; Refused: the refused text; EndOfFile: the file's size
    bool bad_repeat = false;    // Refused: a repetition count "r*" was refused
    int64_t rest_begin = 0;     // non-blank text left unread on the statement's last line
    int64_t rest_end = 0;       //   (rest_begin == rest_end: none)
    int64_t end = 0;            // where the next statement starts
    bool at_end = false;        // the end of the file was met: a next statement fails at its start
};

// Walks one statement from `begin`; integer[i] tells whether item i must be
// an integer. at_end: the statement before met the end of the file, so that
// this one fails at its start, even with no items.
StatementWalk walk_statement(std::string_view text, int64_t begin, const std::vector<bool>& integer,
                             bool at_end = false);

// The numbers of values (texts between separators) on each line of
// [begin, end), one entry per line, lines without any left out together
// with their line: pairs (line, count).
struct LineCount {
    int64_t line;
    int64_t count;
    int64_t offset;  // the line's first value
};
std::vector<LineCount> values_per_line(std::string_view text, int64_t begin, int64_t end);

// The offset just after the last byte of [begin, end) that is not a blank,
// tab, comma or line end (begin when there is none).
int64_t end_of_data(std::string_view text, int64_t begin, int64_t end);

// A short quotation of the text at [begin, end) for a message: at most 24
// bytes, cut at the line's end.
std::string quote(std::string_view text, int64_t begin, int64_t end);

}  // namespace check
