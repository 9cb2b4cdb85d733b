/*
 * Writes a cell back as a CSV field: wrapped in quotes, with each quote doubled, only when it
 * holds a quote or comma.
 */
#include "quote_field.h"

#include "byte_words.h"

bool needs_quotes(std::string_view text) {
    return bytes::contains_either(text.data(), text.data() + text.size(), '"', ',');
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
