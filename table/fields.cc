#include "fields.h"

#include <cstring>
#include <string>

#include "console.h"
#include "table.h"

char* split_field(char* begin, char* end, bool decode, size_t& length) {
    if (begin == end || *begin != '"') {
        // Unquoted: up to the first comma, taken as it stands.
        char* comma = static_cast<char*>(std::memchr(begin, ',', static_cast<size_t>(end - begin)));
        if (!comma) {
            length = static_cast<size_t>(end - begin);
            return end;
        }
        length = static_cast<size_t>(comma - begin);
        return comma + 1;
    }
    // Quoted. The last byte of the line is never examined as the start of a
    // pair: if the scan stops on it, it is taken as the closing quote.
    char* out = begin;
    char* p = begin + 1;
    char* last = end - 1;
    while (p < last) {
        char* quote = static_cast<char*>(std::memchr(p, '"', static_cast<size_t>(last - p)));
        char* stop = quote ? quote : last;
        size_t run = static_cast<size_t>(stop - p);
        if (decode) std::memmove(out, p, run);
        out += run;
        p = stop;
        if (!quote) break;
        char next = p[1];  // p < last, so p + 1 is still on the line
        if (next == ',') {
            length = static_cast<size_t>(out - begin);
            return p + 2;
        }
        if (next == '"') {
            if (decode) *out = '"';
            ++out;
        } else {
            print_line("Warning: encountered unexpected double quote.");
            if (decode) {
                out[0] = '"';
                out[1] = next;
            }
            out += 2;
        }
        p += 2;
    }
    length = static_cast<size_t>(out - begin);
    return end;
}

std::string take_field(std::string_view& line) {
    std::string copy(line);
    char* begin = copy.data();
    size_t length;
    char* rest = split_field(begin, begin + copy.size(), true, length);
    line.remove_prefix(static_cast<size_t>(rest - begin));
    return copy.substr(0, length);
}

bool needs_quotes(std::string_view text) {
    for (char ch : text)
        if (ch == '"' || ch == ',') return true;
    return false;
}

std::string quote_field(std::string_view text) {
    if (!needs_quotes(text)) return std::string(text);
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted.push_back('"');
    for (char ch : text) {
        if (ch == '"') quoted.push_back('"');
        quoted.push_back(ch);
    }
    quoted.push_back('"');
    return quoted;
}
