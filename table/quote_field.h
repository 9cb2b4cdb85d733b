// A cell written back as a CSV field.
#pragma once

#include <string>
#include <string_view>

// The cell as written to a CSV file: quoted, with its double quotes doubled,
// when it holds a double quote or a comma; otherwise unchanged.
std::string quote_field(std::string_view text);
// True when quote_field would quote the text.
bool needs_quotes(std::string_view text);
