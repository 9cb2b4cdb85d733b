#include "take_field.h"

std::string take_field(std::string_view& line, std::vector<FieldWarning>& warnings) {
    std::string field;
    if (line.empty() || line[0] != '"') {
        // Unquoted: up to the first comma, which is dropped; quotes inside
        // are ordinary and nothing is trimmed.
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (line[i] == ',') {
                line.remove_prefix(i + 1);
                return field;
            }
            field += line[i];
        }
        line = {};
        return field;
    }

    // Quoted. Positions count from 1, the opening quote at 1.
    const std::size_t n = line.size();
    auto at = [&](std::size_t position) { return line[position - 1]; };
    std::size_t p = 2;
    while (p < n) {
        if (at(p) != '"') {
            field += at(p);
            p += 1;
        } else if (at(p + 1) == ',') {  // the closing quote and its separator
            line.remove_prefix(p + 1);
            return field;
        } else if (at(p + 1) == '"') {  // a doubled quote stands for one
            field += '"';
            p += 2;
        } else {  // a bad quote: kept with the character after it
            warnings.push_back(FieldWarning::unexpected_quote);
            field += at(p);
            field += at(p + 1);
            p += 2;
        }
    }
    // The line has ended. If p stands on the last character, a double quote
    // there closes the field; any other character is kept, and the field
    // was never closed.
    if (p == n) {
        if (at(n) != '"') {
            field += at(n);
            warnings.push_back(FieldWarning::unclosed_quote);
        }
    }
    line = {};
    return field;
}
