// The console lines of loading the input table.
#pragma once

#include <string_view>

#include "load.h"

// Prints the warnings of each pass of the loader, the measuring pass's
// first, each pass's in the order met in the file: "Warning: encountered
// unexpected double quote." for a bad quote, "Warning: quoted field not
// closed at end of line." for an unclosed field. Then, if the load stopped,
// why: "Failed to read file: " + input_name, "File too large to load as a
// table" or "Not enough memory to continue". Returns true when the table was
// loaded whole.
bool report_load(const LoadResult& loaded, std::string_view input_name);
// The same from the status and the two passes' warnings.
bool report_load(LoadStatus status, const WarningList& measure_warnings, const WarningList& fill_warnings,
                 std::string_view input_name);
