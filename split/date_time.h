// Date-time values of the splitter: the record that holds a point in time or a
// step between observations, the unit of the run's step, and the readers that
// turn header cell texts into these values.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// A point in time, or a step (at most one field nonzero for a meaningful step).
// Fields are never range-checked when read; moving a date normalises it.
struct DateTime {
    int32_t year = 0;
    int32_t month = 0;
    int32_t day = 0;
    int32_t hour = 0;
    int32_t minute = 0;
    int32_t second = 0;
};

// The unit of the run's step. It is fixed once per run from the step and then
// governs how dates are read, normalised and written. `none` is the unset
// state, kept when the step is zero.
enum class DateUnit { none, year, month, day, hour, minute, second };

// The word the unit stands for ("year", ..., or the empty text for none).
std::string_view date_unit_name(DateUnit unit);

// Reads an integer: leading blanks, then "&H"/"&O"/"&B" digits of base 16/8/2,
// or white space, an optional sign and decimal digits. Reading stops at the
// first character that does not fit; no digits give 0. Values beyond the
// 32-bit range saturate at its limits.
int32_t text_to_int(std::string_view text);

// True when (sum of fields + 1) equals the product of (field + 1), computed
// exactly: at most one nonzero field when none is negative.
bool is_single_unit(const DateTime& step);

// Reads the step cell ("1", "100", "10000", "0.01", "0.0030", "0.000015"...).
// On failure returns false and puts the console line to show in `message`.
bool parse_step(std::string_view text, DateTime& step, std::string& message);

// Sets the unit from the first nonzero field of an accepted step; a zero step
// leaves the unit as it is.
void set_date_unit(const DateTime& step, DateUnit& unit);

// Reads a date cell (yyyymmdd with an optional .hh, .hhmm or .hhmmss, plus the
// short forms yyyy under a yearly and yyyymm under a monthly unit). On failure
// returns false and puts the console line to show in `message`.
bool parse_date(std::string_view text, DateTime& date, DateUnit unit, std::string& message);

void copy_date(const DateTime& source, DateTime& destination);
