// The list-directed read statement taken the plain way, item by item: for
// each item the list tokenizer's next value (list_tokens.h: blanks, tabs and
// line ends, commas and null values, repeat counts, the slash), its number
// scanned one character at a time (decimal_scan.h) and converted
// (decimal_convert.h), then the rest of the last line skipped. It has none
// of read_list's short ways (the plain numbers and the runs of
// plain_decimal.h), so the tests and the fuzz target hold read_list against
// it. It reads rounding to nearest whatever the mode in force, and
// read_list hands it the statements made in another mode.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "read_list.h"

void read_list_plain(int32_t unit, std::initializer_list<ReadItem> items);
