// The field rule taken literally, one byte at a time: the reference the fast
// engine (field_walk.h), and so the loader and sorvflip, are checked
// against. It shares no code with the engine, so a fault in one shows as a
// difference.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "warnings.h"

// Takes the first field off the line, which keeps what follows that field,
// and appends to warnings, in order, each bad double quote met (a quote
// inside a quoted field followed by neither a quote nor a comma) and an
// unclosed quoted field (one whose last character, at the end of the line,
// is not a double quote).
std::string take_field(std::string_view& line, std::vector<FieldWarning>& warnings);
