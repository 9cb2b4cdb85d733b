// Moving dates by the run's step on the proleptic Gregorian calendar (every
// year, including 0 and negative years), with a serial day count in which day
// number 2 is 1 January 1900.
//
// Field arithmetic is done in 64 bits, so no sum or carry can overflow. When a
// result does not fit a 32-bit field (only possible for dates near the ends of
// the 32-bit range), that field is saturated at the 32-bit limit.
#pragma once

#include <cstdint>

#include "date_time.h"

// Adds the step field by field, then normalises the date under `unit`.
void advance_date(DateTime& date, const DateTime& step, DateUnit unit);
// Subtracts the step field by field, then normalises the date under `unit`.
void retreat_date(DateTime& date, const DateTime& step, DateUnit unit);

// Brings the fields governed by `unit` into calendar range: nothing for a
// yearly unit, (year, month) for a monthly one, every field otherwise (the day
// rolls through months and years by day number).
void normalise_date(DateTime& date, DateUnit unit);

// The day number of any (year, month, day): the month is brought into 1-12 by
// whole years, and the day counts on from the first of that month (0 is the
// last day of the month before). Exact for arguments of magnitude below 2^50.
int64_t day_number(int64_t year, int64_t month, int64_t day);

struct CalendarDate {
    int64_t year;
    int32_t month;  // 1-12
    int32_t day;    // 1 to the month's length
};

// The calendar date of a day number; the exact inverse of day_number for any
// n of magnitude below 2^50.
CalendarDate date_from_day_number(int64_t n);
