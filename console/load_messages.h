// The console lines of loading the input table.
#pragma once

#include <string_view>

#include "load.h"

// Prints "Warning: encountered unexpected double quote." once for every bad
// quote each pass of the loader met, the measuring pass's first; then, if
// the load stopped, why: "Failed to read file: " + input_name, "File too
// large to load as a table" or "Not enough memory to continue". Returns true
// when the table was loaded whole.
bool report_load(const LoadResult& loaded, std::string_view input_name);
