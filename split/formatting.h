// Texts of the splitter: integers, dates and steps in the compact layouts the
// date readers accept, and the short name a column title gives a series file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "date_time.h"

// Decimal digits with a "-" for negative values; no padding or grouping.
std::string int_to_text(int64_t value);

// The digits of |value| padded with "0" on the left to at least as many digits
// as the mask ("00", "0000") has, with "-" before them for negative values.
std::string format_number(int64_t value, std::string_view mask);

// yyyymmdd[.hhmmss] under a daily or finer unit (time only when not midnight),
// yyyymm00 under a monthly and yyyy0000 under a yearly unit.
std::string format_date(const DateTime& date, DateUnit unit);

// The step in the layout the step reader accepts, from its first nonzero
// field; the empty text for the zero step.
std::string format_step(const DateTime& step);

// Up to 6 lower-case letters: the first three of each word of the title, the
// last word reached contributing whole before the cut.
std::string abbreviate_title(std::string_view title);
