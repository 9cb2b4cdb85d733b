/*
 * Reads one field off the front of a line, and writes a text as a field that reads back the same:
 * a comma or double quote makes it quoted, with each inner double quote doubled.
 */
#include "fields.h"

#include <cstring>
#include <string>

#include "console.h"
#include "scan.h"
#include "table.h"

std::string take_field(std::string_view& line) {
    std::string copy(line);
    char* begin = copy.data();
    size_t length;
    char* rest = split_field(begin, begin + copy.size(), begin, length);
    // rest - begin is how much of the copy the field used, so the caller's view moves to where the
    // next field starts.
    line.remove_prefix(static_cast<size_t>(rest - begin));
    return copy.substr(0, length);
}

bool needs_quotes(std::string_view text) {
    return scan::contains_either(text.data(), text.data() + text.size(), '"', ',');
}

std::string quote_field(std::string_view text) {
    if (!needs_quotes(text)) return std::string(text);
    std::string quoted;
    // The two outer quotes are counted here; each inner double quote adds one more byte, e.g. say
    // "x" grows from 7 to 11 bytes.
    quoted.reserve(text.size() + 2);
    quoted.push_back('"');
    for (char ch : text) {
        if (ch == '"') quoted.push_back('"');
        quoted.push_back(ch);
    }
    quoted.push_back('"');
    return quoted;
}
